#include "bookmodel/tests/model_prompts.h"

#include "bookmodel/book_prompts.h"
#include "foundation/messages.h"
#include "foundation/paths.h"

namespace bwtest {
namespace {

BookPrompts TestPrompts() { return {nullptr, ShowMessageBox, ShowMessageBox, BrowseForFolder}; }

// Initialized at program start for its side effect; the comma expression only supplies a value.
[[maybe_unused]] const bool kTestPrompts = (SetBookPrompts(TestPrompts()), true);

class RecordedProgress : public StorageProgress {
 public:
  RecordedProgress(std::vector<ProgressRecorder::Run>& runs, size_t index) : runs_(runs), index_(index) {}
  ~RecordedProgress() override { runs_[index_].closed = true; }
  bool SetPos(int done) override {
    runs_[index_].steps.push_back(done);
    return true;
  }

 private:
  std::vector<ProgressRecorder::Run>& runs_;
  // An index, not a pointer to the run: a later push_back may move the vector's elements.
  const size_t index_;
};

}  // namespace

void UseTestPrompts() { SetBookPrompts(TestPrompts()); }

ProgressRecorder::ProgressRecorder() {
  BookPrompts prompts = TestPrompts();
  // Captures this, and each progress object refers to runs_, so the recorder must outlive them
  // all.
  prompts.progress = [this](HWND owner, int total, bool cancellable) -> std::unique_ptr<StorageProgress> {
    runs_.push_back({owner, total, cancellable, {}, false});
    return std::make_unique<RecordedProgress>(runs_, runs_.size() - 1);
  };
  SetBookPrompts(std::move(prompts));
}

ProgressRecorder::~ProgressRecorder() { UseTestPrompts(); }

}  // namespace bwtest
