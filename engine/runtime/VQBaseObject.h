#pragma once
// Common base of the engine's value objects. It carries no state; it only
// gives the value types one root.

namespace velquo {

class VQBaseObject {
 public:
  virtual ~VQBaseObject() = default;
};

}  // namespace velquo
