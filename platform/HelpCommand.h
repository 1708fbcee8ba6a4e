#pragma once
#include <cstdint>

// Commands of the help layer, with the numeric values callers pass.
enum THelpCommand : std::uint32_t {
  hcContext = 1,       // data: topic number (300, 305, 310, 315)
  hcContents = 3,      // data: 0
  hcHelpOnHelp = 4,    // data: 0, a page on using the help window
  hcFinder = 11,       // data: 0, the help topics window with its index
  hcPartialKey = 261,  // data: 0, the search
};

class IHelpViewer {
 public:
  virtual ~IHelpViewer() = default;
  // Carries out one help command for the program's help file. A missing
  // file or topic is reported by the help window itself.
  virtual void HelpCommand(THelpCommand command, std::int64_t data) = 0;
};
