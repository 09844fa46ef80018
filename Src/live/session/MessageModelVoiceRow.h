#pragma once
// MessageModelVoiceRow: a chat row model as the voice player sees it. Rows
// made for the same model are the same row to the player.
//
// Thread safety: main thread only, as the chat rows.

#include <memory>

#include "Src/live/session/MessageModel.h"
#include "Src/media/VoiceMessageRow.h"

class MessageModelVoiceRow : public VoiceMessageRow {
 public:
  explicit MessageModelVoiceRow(std::shared_ptr<MessageModel> model) : model_(std::move(model)) {}

  const void* rowIdentity() const override { return model_.get(); }
  int bodyType() const override { return model_->bodyType(); }
  bool isSender() const override { return model_->isSender; }
  vqsdk::VQMessagePtr message() const override { return model_->message(); }
  std::string fileLocalPath() const override { return model_->fileLocalPath; }
  bool isMediaPlaying() const override { return model_->isMediaPlaying; }
  void setMediaPlaying(bool playing) override { model_->isMediaPlaying = playing; }
  bool isMediaPlayed() const override { return model_->isMediaPlayed; }
  void setMediaPlayed(bool played) override { model_->isMediaPlayed = played; }

  const std::shared_ptr<MessageModel>& model() const { return model_; }

 private:
  std::shared_ptr<MessageModel> model_;
};
