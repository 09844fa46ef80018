#pragma once
// Walks over a parsed page (libxml2's tree) shared by the web view's page
// preparation.
//
// Thread safety: one tree per call.

#include <libxml/tree.h>

#include <string>
#include <vector>

namespace services {

// Visits the elements from `root` on in document order; `visit` answers
// whether to go into the element's children. A stack, not recursion, so a
// deeply nested page cannot exhaust the thread's stack.
template <class Visit>
void forEachElement(xmlNode* root, Visit visit) {
  std::vector<xmlNode*> pending{root};
  while (!pending.empty()) {
    xmlNode* node = pending.back();
    pending.pop_back();
    if (!node) continue;
    if (node->next) pending.push_back(node->next);
    if (node->type == XML_ELEMENT_NODE && visit(node) && node->children) pending.push_back(node->children);
  }
}

// The text of the node and all it holds.
inline std::string contentOf(xmlNode* node) {
  xmlChar* content = xmlNodeGetContent(node);
  std::string text = content ? reinterpret_cast<const char*>(content) : "";
  xmlFree(content);
  return text;
}

}  // namespace services
