// Runs a program in this console and appends to a file what a program may
// change of the console, before and after it: the input and output modes
// and code pages. Exits with the program's status.
//   console_state FILE PROGRAM
#include <cstdio>
#include <string>

#include <windows.h>

namespace {

bool appendState(const char* path) {
  DWORD inputMode = 0;
  DWORD outputMode = 0;
  GetConsoleMode(GetStdHandle(STD_INPUT_HANDLE), &inputMode);
  GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &outputMode);
  std::FILE* file = std::fopen(path, "a");
  if (file == nullptr) return false;
  std::fprintf(file, "input mode %lx, output mode %lx, code pages %u %u\n",
               inputMode, outputMode, GetConsoleCP(), GetConsoleOutputCP());
  return std::fclose(file) == 0;
}

}  // namespace

int main(int argc, char* argv[]) {
  if (argc != 3 || !appendState(argv[1])) return 125;
  std::string commandLine = std::string("\"") + argv[2] + "\"";
  STARTUPINFOA startup{};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION process{};
  if (!CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, TRUE, 0,
                      nullptr, nullptr, &startup, &process)) {
    return 126;
  }
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD status = 0;
  GetExitCodeProcess(process.hProcess, &status);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return appendState(argv[1]) ? static_cast<int>(status) : 125;
}
