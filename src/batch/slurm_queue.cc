// Slurm's client commands.
#include "batch/slurm_queue.h"

#include <sys/wait.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>

#include "console/message_catalog.h"

namespace batch {
namespace {

std::optional<size_t> Index(std::string_view text) {
  size_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || text.empty()) {
    return std::nullopt;
  }
  return value;
}

// "0-5%2", "3,7-9": every index, or nothing if the text is of another form.
std::optional<std::vector<size_t>> Indices(std::string_view text) {
  text = text.substr(0, text.find('%'));
  std::vector<size_t> indices;
  while (!text.empty()) {
    const size_t comma = text.find(',');
    const std::string_view part = text.substr(0, comma);
    text = comma == std::string_view::npos ? std::string_view() : text.substr(comma + 1);
    const size_t dash = part.find('-');
    const std::optional<size_t> first = Index(part.substr(0, dash));
    const std::optional<size_t> last =
        dash == std::string_view::npos ? first : Index(part.substr(dash + 1));
    if (!first || !last || *last < *first) return std::nullopt;
    for (size_t k = *first; k <= *last; ++k) indices.push_back(k);
  }
  if (indices.empty()) return std::nullopt;
  return indices;
}

std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && (text.back() == ' ' || text.back() == '\r')) text.remove_suffix(1);
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  return text;
}

}  // namespace

RunOutcome RunSlurmCommand(const std::vector<std::string>& arguments) {
  filesys::ChildCommand command;
  command.program = arguments.front();
  command.arguments = arguments;
  command.search_path = true;
  command.own_process_group = true;
  RunOutcome result;
  ScenarioPool(1).Run(
      1, [&](size_t) { return command; },
      [&](size_t, const RunOutcome& outcome) { result = outcome; });
  return result;
}

std::string SlurmFailure(const std::string& command, const RunOutcome& outcome) {
  if (outcome.start_error != 0) {
    return console::LocalizedFormat(
        "Slurm's command %s cannot be run (%s): --scheduler slurm needs Slurm's commands on PATH",
        command.c_str(), std::strerror(outcome.start_error));
  }
  std::string words;
  for (const std::string* text : {&outcome.error_output, &outcome.output}) {
    for (size_t from = 0; from < text->size();) {
      size_t end = text->find('\n', from);
      if (end == std::string::npos) end = text->size();
      const std::string_view line = Trimmed(std::string_view(*text).substr(from, end - from));
      if (!line.empty()) {
        if (!words.empty()) words += "; ";
        words += line;
      }
      from = end + 1;
    }
    if (!words.empty()) break;
  }
  if (words.empty()) {
    words = WIFSIGNALED(outcome.wait_status)
                ? console::LocalizedFormat("%s ended by signal %d", command.c_str(),
                                           WTERMSIG(outcome.wait_status))
                : console::LocalizedFormat("%s ended with status %d", command.c_str(),
                                           WEXITSTATUS(outcome.wait_status));
  }
  return words;
}

std::optional<std::string> ParsableJobId(std::string_view output) {
  output = Trimmed(output.substr(0, output.find('\n')));
  const std::string_view id = output.substr(0, output.find(';'));
  if (!Index(id)) return std::nullopt;
  return std::string(id);
}

std::map<size_t, std::string> ParseQueueStates(std::string_view output) {
  std::map<size_t, std::string> states;
  for (size_t from = 0; from < output.size();) {
    size_t end = output.find('\n', from);
    if (end == std::string_view::npos) end = output.size();
    const std::string_view line = Trimmed(output.substr(from, end - from));
    from = end + 1;
    const size_t bar = line.find('|');
    if (bar == std::string_view::npos) continue;
    const std::string_view state = Trimmed(line.substr(bar + 1));
    const std::optional<std::vector<size_t>> indices = Indices(Trimmed(line.substr(0, bar)));
    if (!indices || state.empty()) continue;
    for (const size_t k : *indices) states[k] = std::string(state);
  }
  return states;
}

bool FinalState(std::string_view state) {
  static constexpr std::array<std::string_view, 10> kFinal = {
      "BOOT_FAIL",     "CANCELLED", "COMPLETED", "DEADLINE", "FAILED",
      "OUT_OF_MEMORY", "NODE_FAIL", "PREEMPTED", "REVOKED",  "TIMEOUT"};
  return std::find(kFinal.begin(), kFinal.end(), state) != kFinal.end();
}

}  // namespace batch
