#pragma once
// VQFileStore: whole-file reads and crash-safe whole-file writes for the
// engine's small state files ("config.json", "server.json"). A write goes to
// a unique temporary file beside the target, is flushed to disk and then
// renamed over the target, so a reader sees either the old or the new
// content, never a torn one.
//
// Thread safety: stateless; concurrent writers of one path each rename a
// complete file (the last rename wins).

#include <string>

namespace velquo::VQFileStore {

// The whole file; false (content emptied) when it cannot be opened.
bool read(const std::string& path, std::string& content);
// Replaces the file with content; false (target untouched) on any failure.
bool writeAtomically(const std::string& path, const std::string& content);

}  // namespace velquo::VQFileStore
