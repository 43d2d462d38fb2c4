// Verbose lines held back while a run is prepared and passed on once it may go on.
#include <vector>

#include "foundation.h"

namespace {

// The holders that hold now, the innermost last; a printer is a plain function, so the line
// it receives goes to the innermost one.
std::vector<std::vector<std::string> *> holders;

void holdline(const char *line) {
  if (holders.empty()) {
    NOTSUPPOSED;
  }
  holders.back()->emplace_back(line);
}

}  // namespace

Verboseholder::Verboseholder(Showverbose target) : target(target), holding(target != nullptr) {
  if (holding) {
    holders.push_back(&lines);
  }
}

Verboseholder::~Verboseholder() {
  if (holding) {
    holders.pop_back();
  }
}

Showverbose Verboseholder::printer() const { return holding ? holdline : nullptr; }

void Verboseholder::passon() {
  if (!holding) {
    return;
  }
  if (holders.empty() || holders.back() != &lines) {
    NOTSUPPOSED;  // an inner holder is still holding
  }
  holders.pop_back();
  holding = false;
  for (const std::string &line : lines) {
    target(line.c_str());
  }
  lines.clear();
}
