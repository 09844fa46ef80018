#pragma once
// The picture viewer's input: one set of pictures (PictureViewerObject), the
// start view of one picture on the calling screen (PicViewerAnimationObj),
// and the keys of a picture's full-size entry.
//
// Thread safety: main thread only.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/Value.h"
#include "platform/uikit/UIImageView.h"

// One set of pictures.
struct PictureViewerObject {
  std::string Id;
  std::string url;
  std::string title;
  std::string info;
  // The pictures in page order: addresses, or images when
  // isLocalImageObjArray is set. Absent: not fetched yet.
  std::optional<std::vector<std::string>> picArray;
  std::vector<uikit::UIImagePtr> imageArray;
  // Position of the set among its neighbours.
  int32_t index = -1;
  bool isLocalImageObjArray = false;
  // One full-size entry (a dictionary) per picture, by page position.
  foundation::Value originInfoArray = foundation::Value::makeArray();

  // Number of pictures of the set, of either kind.
  size_t count() const { return isLocalImageObjArray ? imageArray.size() : (picArray ? picArray->size() : 0); }
};
using PictureViewerObjectPtr = std::shared_ptr<PictureViewerObject>;

// The start view of one picture on the calling screen.
struct PicViewerAnimationObj {
  std::weak_ptr<uikit::UIImageView> startImageView;
  std::string thumbImageSrc;
  std::string bigImageSrc;
  // YES when the big picture is there at once (cached, or local).
  bool isCached = false;
};
using PicViewerAnimationObjPtr = std::shared_ptr<PicViewerAnimationObj>;

// Keys and states of a full-size entry.
namespace travel::OriginImage {
inline constexpr const char* kURLKey = "url";
inline constexpr const char* kSizeKey = "size";  // kilobytes
inline constexpr const char* kStateKey = "OriginImageState";
inline constexpr const char* kStateOffered = "1";
inline constexpr const char* kStateChosen = "2";
}  // namespace travel::OriginImage
