/*
 * Builds the interface's shared error objects, from a text and a code or from a core error.
 */
#include "engine/client/VQError.h"

#include "engine/runtime/VQError.h"

namespace vqsdk {

std::shared_ptr<VQError> VQError::errorWithDescription(const std::string& description, int32_t code) {
  return std::make_shared<VQError>(description, code);
}

std::shared_ptr<VQError> VQError::errorWithCoreError(const velquo::VQError* coreError) {
  // The null test must come first because the code is read through the pointer.
  if (coreError == nullptr || coreError->code == velquo::VQError::NO_ERROR) return nullptr;
  return errorWithDescription(coreError->description, coreError->code);
}

}  // namespace vqsdk
