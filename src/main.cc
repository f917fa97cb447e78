// pipesurge: pressure surge in a pipeline of segments, on an 80x25 text console.
int main() { return 0; }
