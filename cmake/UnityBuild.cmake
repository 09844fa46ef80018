# Unity builds: each library and test program compiles its sources in
# batches, one unit per batch, so the headers the sources share (the
# engine's protobuf schema, the toolkit's views, the test framework's
# matchers) are parsed and instantiated once per batch instead of once per
# source: a fresh build takes about half the processor time.
#
# The sources of a batch share one unit, so a name private to a source (in
# an anonymous namespace, or static) must not clash with another source's of
# the same target, nor shadow it. A source that declares such a name with
# another source of its target compiles on its own: it is listed below.

option(TL_UNITY_BUILD "Compile each library's and test program's sources in batches" ON)
# Sources per batch: enough to share most of the header work, few enough
# that an edit recompiles a handful of sources and two cores still find
# batches to share.
set(TL_UNITY_BATCH_SOURCES 8)

# Sources (from the repository root) that keep a unit of their own: each
# declares a private name (a constant, helper or type) that another source
# of its target declares too.
set(TL_UNITY_ALONE
  Src/account/login/LoginCoverVC.cpp
  Src/account/me/MeVC.cpp
  Src/account/money/KMToMoneyVC.cpp
  Src/account/money/MyAccountVC.cpp
  Src/account/people/FocusAndFansTVCell.cpp
  Src/account/people/PersonCenterView.cpp
  Src/account/settings/SettingVC.cpp
  Src/account/social/QQManager.cpp
  Src/live/lists/ListScreenSupport.cpp
  Src/live/room/ChatToolbar.cpp
  Src/live/room/LiveContainerView.cpp
  Src/live/room/LiveGiftViews.cpp
  Src/live/screens/ViewerScreens.cpp
  Src/media/AuthorizationView.cpp
  Src/media/MultiPhotoVCManager.cpp
  Src/media/PicViewController.cpp
  Src/media/VPImageCropperViewController.cpp
  Src/ui/CommonEmptyView.cpp
  engine/client/VQVideoThumbnail.cpp
  engine/session/VQSessionManager.cpp
  engine/social/VQChatroomManager.cpp
  engine/social/VQGroupManager.cpp
  platform/av/RtmpLivePlayer.cpp
  platform/av/RtmpStreamingSession.cpp
  platform/services/social/WeChatPlatform.cpp
  platform/services/webview/WebPageReportSymbolizer.cpp
  platform/uikit/BidiLevels.cpp
  platform/uikit/CGContext.cpp
  platform/uikit/FontFace.cpp
  platform/uikit/TextLayout.cpp
  platform/uikit/UIActionSheet.cpp
  platform/uikit/UIAlertView.cpp
  tests/Src/account/ads/LaunchADViewTest.cpp
  tests/Src/account/people/PersonCenterViewTest.cpp
  tests/Src/account/webpage/ScriptBridgeTest.cpp
  tests/Src/app/RoomOverRoomTest.cpp
  tests/Src/core/AFNetGetDataTest.cpp
  tests/Src/core/data/ModelsTest.cpp
  tests/Src/core/data/ValueReadingTest.cpp
  tests/Src/live/room/StrangersFieldsTest.cpp
  tests/Src/ui/BaseScreenRequestsWithServerTest.cpp
  tests/Src/ui/ScreenSignTest.cpp
  tests/engine/client/ContactServerReadTest.cpp
  tests/engine/client/GroupAndContactObjectsTest.cpp
  tests/engine/protocol/ChatClientTest.cpp
  tests/engine/runtime/VQConfigManagerTest.cpp
  tests/engine/social/ContactManagerTest.cpp
  tests/engine/store/ChatAttachmentTest.cpp
  tests/engine/store/ChatMessagingTest.cpp
  tests/engine/store/DatabaseCrashTest.cpp
  tests/platform/services/WebPageLifeTest.cpp
  tests/platform/services/WebPageProcessBudgetTest.cpp
  tests/platform/uikit/ControlDrawingTest.cpp
  tests/platform/uikit/ControllerTest.cpp
  tests/platform/uikit/FreedViewTest.cpp
  tests/platform/uikit/ImageContextTest.cpp
  tests/platform/uikit/ScrollViewTest.cpp
  tests/platform/uikit/TextShapingTest.cpp
  tests/tools/demo/monkey/StepChooserTest.cpp
  tests/tools/demo/road/MainRoadTest.cpp
  tools/demo/tour/TourAccountSteps.cpp
)

# tl_unity(<target>): the target compiles in batches when unity builds are
# on, the sources listed above each on its own.
function(tl_unity name)
  if(NOT TL_UNITY_BUILD)
    return()
  endif()
  set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${TL_UNITY_BATCH_SOURCES})
  get_target_property(sources ${name} SOURCES)
  foreach(source IN LISTS sources)
    get_filename_component(absolute "${source}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
    file(RELATIVE_PATH path "${PROJECT_SOURCE_DIR}" "${absolute}")
    if(path IN_LIST TL_UNITY_ALONE)
      set_source_files_properties("${source}" PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
    endif()
  endforeach()
endfunction()
