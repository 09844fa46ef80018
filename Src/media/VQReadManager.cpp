/*
 * Drives one voice clip at a time and keeps the rows' playing marks in line with the audio device.
 * A tap stops the current clip, then either ends there or starts the tapped one under a new serial
 * number. A clip's end acts only if its serial is still the latest, and a timer repairs a mark
 * left behind by a clip that stopped silently.
 */
#include "Src/media/VQReadManager.h"

#include "Src/core/SharedInstance.h"
#include "Src/media/RootNavToast.h"
#include "engine/client/VQChatManager.h"
#include "engine/client/VQMessageBody.h"
#include "platform/av/AudioDeviceManager.h"
#include "platform/foundation/DispatchQueue.h"

std::shared_ptr<VQReadManager> VQReadManager::sharedInstance() {
  return SharedInstance<VQReadManager>::get(
      [] { return std::make_shared<VQReadManager>(vqsdk::VQClient::sharedClient()); });
}

VQReadManager::VQReadManager(std::shared_ptr<vqsdk::VQClient> client) : client_(std::move(client)) {}

VQReadManager::~VQReadManager() = default;

bool VQReadManager::isSameRow(const VoiceMessageRowPtr& a, const VoiceMessageRowPtr& b) {
  return a && b && a->rowIdentity() == b->rowIdentity();
}

void VQReadManager::reloadTable() {
  if (tableView) tableView->reloadData();
}

bool VQReadManager::clipIsReady(const VoiceMessageRow& model) {
  if (model.isSender()) return true;
  const auto message = model.message();
  const auto body = message ? std::dynamic_pointer_cast<vqsdk::VQFileMessageBody>(message->body()) : nullptr;
  // A message that is missing or has no file body counts as failed; the toast shows, but a
  // download starts only if there is a message.
  const int status = body ? body->downloadStatus() : kDownloadFailed;
  if (status != kDownloadFailed && status != kDownloading) return true;
  travel::RootNavToast::show(kDownloadingToast);
  if (status == kDownloadFailed && message) {
    client_->chatManager()->asyncDownloadMessageAttachments(message, nullptr, nullptr);
  }
  return false;
}

void VQReadManager::markPlayedInStore(VoiceMessageRow& model) {
  // The row is marked first, so it counts as played even without a message to store.
  model.setMediaPlayed(true);
  const auto message = model.message();
  if (!message) return;
  foundation::Value ext = message->ext();
  if (!ext.isDictionary()) ext = foundation::Value::makeDictionary();
  // Skips the store write when the flag is already there.
  if (ext[kIsPlayedKey].boolValue()) return;
  ext.setObject(true, kIsPlayedKey);
  message->setExt(ext);
  client_->chatManager()->updateMessage(message);
}

void VQReadManager::playVoiceMessageWithMessageModel(const VoiceMessageRowPtr& model,
                                                     const std::shared_ptr<uikit::UITableView>& table) {
  tableView = table;
  if (!model || model->bodyType() != kVoiceBodyType) return;
  // Started before the checks below; if no clip ends up playing, the first tick stops the timer
  // again.
  startTimer();
  if (!clipIsReady(*model)) return;

  av::AudioDeviceManager& device = av::AudioDeviceManager::sharedInstance();
  device.stopPlaying();
  device.disableProximitySensor();
  // The same row keeps its mark here, because the test below needs it to recognise a second tap.
  if (currentPlayMessageModel && !isSameRow(currentPlayMessageModel, model) &&
      currentPlayMessageModel->isMediaPlaying()) {
    currentPlayMessageModel->setMediaPlaying(false);
  }
  // The device was already stopped and the sensor switched off above, so only the mark is left to
  // clear.
  if (model->isMediaPlaying()) {  // the second tap on a playing row stops it
    model->setMediaPlaying(false);
    reloadTable();
    return;
  }
  model->setMediaPlaying(true);
  if (!model->isMediaPlayed()) markPlayedInStore(*model);
  reloadTable();
  currentPlayMessageModel = model;
  device.enableProximitySensor();

  const std::uint64_t serial = ++playSerial_;
  // Completions arrive on the main queue.
  device.asyncPlayingWithPath(model->fileLocalPath(), lifeline_.bind(this, [this, model, serial](const std::string&) {
    if (serial != playSerial_) return;  // a newer clip has taken over
    model->setMediaPlaying(false);
    av::AudioDeviceManager::sharedInstance().disableProximitySensor();
    reloadTable();
  }));
}

void VQReadManager::handleWhenStopPlay() {
  av::AudioDeviceManager& device = av::AudioDeviceManager::sharedInstance();
  // Raised before stopPlaying, so an end reported by that call already carries an old serial.
  ++playSerial_;  // the stopped clip's end changes nothing more
  device.stopPlaying();
  if (currentPlayMessageModel) currentPlayMessageModel->setMediaPlaying(false);
  reloadTable();
  device.disableProximitySensor();
  endTimer();
}

void VQReadManager::startTimer() {
  myTimer.start(kWatchIntervalSeconds, lifeline_.bind(this, [this](foundation::Timer&) { resetToDefault(); }));
}

void VQReadManager::endTimer() { myTimer.stop(); }

void VQReadManager::resetToDefault() {
  const bool marked = currentPlayMessageModel && currentPlayMessageModel->isMediaPlaying();
  // A row marked as playing while the device is silent means the clip's end was not reported, so
  // the full stop is run in its place.
  if (marked && !av::AudioDeviceManager::sharedInstance().isPlaying()) {
    handleWhenStopPlay();
  } else if (!marked) {
    endTimer();  // nothing plays: nothing to watch
  }
}
