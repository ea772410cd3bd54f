// Start-up of the Windows program: the common controls and COM, the main
// window, then the packer window (hidden until asked for), and the message
// loop with the windows' keys until the main window closes.
#include <ole2.h>
#include <shellapi.h>
#include <windows.h>

#include <string>
#include <vector>

#include "extract_here.h"
#include "main_window.h"
#include "packer_window.h"

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int show) {
  std::vector<std::wstring> arguments;
  int count = 0;
  if (LPWSTR* split = CommandLineToArgvW(GetCommandLineW(), &count)) {
    arguments.assign(split, split + count);
    LocalFree(split);
  }
  // OLE, for dragging members out to Explorer; it starts COM too.
  if (FAILED(OleInitialize(nullptr))) return 1;
  if (!win::RegisterWindowClasses(instance)) return 1;
  // Explorer's "Извлечь сюда": a progress window alone.
  if (const auto archives = win::ExtractHereArchives(arguments)) {
    const int status = win::RunExtractHere(instance, *archives);
    OleUninitialize();
    return status;
  }
  win::TForm1 form1(instance);
  if (!form1.Create()) return 1;
  win::TForm2 form2(instance, form1.hwnd());
  if (!form2.Create()) return 1;
  win::ConnectWindows(form1, form2);
  ShowWindow(form1.hwnd(), show);
  UpdateWindow(form1.hwnd());

  // The desktop starts the program with an archive to open (a double click
  // on a .MAF file).
  if (arguments.size() > 1) form1.OpenArchive(arguments[1]);
  const int code = win::RunMessageLoop(form1, form2);
  OleUninitialize();
  return code;
}
