/*
 * Copies the stored texts into the line table, index for index.
 */
#include "viewer/document_lines.hpp"

#include <cstddef>

namespace viewer {

void DocumentLines::loadDocument() {
  for (std::size_t i = 0; i < storedDocument.size(); ++i) {
    lines_[i] = storedDocument[i];
  }
}

}  // namespace viewer
