// Arithmetic faults end the run like every other failure: division by zero, overflow and
// invalid operations trap (underflow and inexact results do not), and the trap becomes the
// program's error message, naming what the program was doing.
#pragma once

namespace console {

// Enables the traps and installs the handler; the handler restores the terminal, removes a
// half-written result file, prints the message and exits with status 1. The message begins with
// message_start (the program's name; a string literal or text that lives as long as the process).
void EnableArithmeticTraps(const char* message_start = "pipesurge: ");

// What the program is doing, for the message of a trap: a string literal in UTF-8. Forgets the
// model time.
void SetActivity(const char* activity);

// The model time of the step being computed, which the message of a trap then gives too. Cheap
// enough to call at every step.
void NoteModelTime(float model_time);

}  // namespace console
