# Files that stay out of the unity batches (QUENMAR_UNITY_BUILD): each defines a file-local name (in an
# unnamed namespace or static) that a file of its own program defines too, or includes headers whose macros
# would leak into the files after it. In a batch they would meet in one translation unit and clash.
# Also a file that binds a library to the real desktop (calls platform::systemDesktop() and the like): on its
# own it is an object that only the programs using it pull from the static library; in a batch, every
# program linking the library would need the platform backends.
# A file that fails to compile or link only in a unity build belongs here (or its local name gets a distinct one;
# a test file wraps its contents in a namespace named after the file, so its helpers never meet another's).
# The X11 backends stay out: Xlib's macros (None, Bool, Status...) break the Qt headers of any file after them.
set(QUENMAR_UNITY_EXCLUDED
  src/platform/linux/ClipboardOwnerHistory.cpp
  src/platform/linux/ForeignSelectionReader.cpp
  src/platform/linux/LinuxDesktop.cpp
  src/platform/linux/X11Display.cpp
  src/platform/linux/X11HotKeys.cpp
  src/platform/linux/X11KeyEvents.cpp
  src/platform/linux/X11PressWatch.cpp
  src/platform/linux/X11WindowHints.cpp
  src/platform/linux/X11Workspace.cpp
  src/platform/linux/XlibHoldSelection.cpp
  src/platform/linux/XlibPasteboard.cpp
  src/platform/linux/XlibPasteboardHandOver.cpp
  src/platform/linux/XlibPasteboardState.cpp
  src/platform/linux/XlibTrayColors.cpp
  src/selection/QuenmarAccessibilityServiceSystem.cpp
  tests/app/knowledge/KnowledgeWebsiteFixtures.cpp
  tests/app/shell/AlertsAbovePanelDesktopTest.cpp  # the accessibility reader's header, and Xlib's macros
  tests/app/shell/ClipboardHoldDesktopTest.cpp  # the accessibility reader's header leaves `signals` undefined
  tests/app/shell/StuckKeyringEndingDesktopTest.cpp  # the same
  tests/desktop/BackendsDesktopTest.cpp
)
