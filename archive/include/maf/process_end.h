// Ending the process at once without leaving a half-made file behind.
#pragma once

namespace maf {

#ifdef _WIN32
// For a handler that ends the process right after it returns (a console's
// Ctrl+C, Ctrl+Break or closing, whose handler runs on a thread of its
// own): waits while another thread is between making a file and marking it
// for the system to remove when the process ends, and keeps any thread
// from making one after. Files not yet kept then all go with the process.
void HoldFileCreation() noexcept;
#endif

}  // namespace maf
