#pragma once
// Long file processes: jobs that copy, import, delete or convert files while
// a runner (the progress dialog) shows their progress and lets the user
// cancel. A job is built with its inputs (no file is touched before Run),
// given the runner's listener, run once on a worker thread, and read back:
// the result code, the error record of the last failed primitive and the
// result text naming a failed step.
//
// Run returns 0 when done, kResultCancelled when the user cancelled (a
// caller must not take a cancelled job for a finished one), 13 for an empty
// list, 23 when the target volume lacks room (or a file is too large for
// FAT32), or the code of the failing primitive, with the result text naming
// the file and the step that failed.
// Targets of a stopped job are left marked as unfinished ("error.kr7" in a
// folder), so a later listing removes them, unless the job removes them.
// Lists given by pointer belong to the caller and must outlive Run.

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/fs/filesystem.h"

namespace k7700
{

// The last step of a conversion into a copy: `current` moves aside to `back`,
// then the finished copy takes its name. When either rename fails, `current`
// keeps (or gets back) its name, the copy is deleted, and the result is false
// with `err` naming the failed rename.
bool swap_in_copy(FsError* err, const std::wstring& current, const std::wstring& copy,
                  const std::wstring& back);

class LongProcess
{
  public:
    explicit LongProcess(ILongProcessListener* listener) : listener_(listener) {}
    virtual ~LongProcess() = default;
    LongProcess(const LongProcess&) = delete;
    LongProcess& operator=(const LongProcess&) = delete;

    virtual int Run() = 0;

    void SetListener(ILongProcessListener* listener) { listener_ = listener; }
    ILongProcessListener* GetListener() const { return listener_; }
    // Filled by the first primitive given the record that failed; its
    // function text is empty when none did.
    const FsError& GetError() const { return error_; }
    const std::wstring& GetResultText() const { return resultText_; }

    // src, line end, dst, line end, label.
    void SetResultText(const std::wstring& src, const std::wstring& dst, const std::wstring& label);
    // path, line end, label (a step on one path).
    void SetResultText(const std::wstring& path, const std::wstring& label);
    // The same with a blank and the decimal number after the label.
    void SetResultText(const std::wstring& src, const std::wstring& dst, const std::wstring& label,
                       int64_t number);

  protected:
    bool Cancelled() const { return listener_ != nullptr && listener_->cancel.load(); }
    // With a listener: Reset with the summed sizes of the paths, then OnProgress.
    void CountPaths(const std::vector<std::wstring>& paths);

    FsError error_;
    std::wstring resultText_;
    ILongProcessListener* listener_;
};

// Copies named files and folders from one folder into another. A cancel
// returns kResultCancelled. When a folder's copy fails or is cancelled, the
// folder goes again if this copy created it (entries of the target that were
// there before stay); the source is never changed.
class Copier : public LongProcess
{
  public:
    Copier(const std::wstring& srcDir, const std::wstring& dstDir, const std::vector<std::wstring>* names,
           bool checkFat32, ILongProcessListener* listener);
    int Run() override;

  private:
    std::wstring srcDir_;
    std::wstring dstDir_;
    const std::vector<std::wstring>* names_;
    bool checkFat32_;
};

// Copies (source, target) pairs, with hooks before, between and after the
// copies; a failing step leaves the result text with its label. A target
// this copy created goes again when its copy fails or is cancelled.
class OwnEntries;

class CopierEx : public LongProcess
{
  public:
    using Item = std::pair<std::wstring, std::wstring>; // source path, target path

    explicit CopierEx(ILongProcessListener* listener) : LongProcess(listener) {}
    int Run() override;

    // Each returns 0 to go on; a non-zero code stops the run with it.
    virtual int Prepare() { return 0; }
    virtual int OnCopyBegin(const std::wstring& src, const std::wstring& dst);
    virtual int OnCopyEnd(const std::wstring& src, const std::wstring& dst);

    std::vector<Item> items;
    bool checkFat32 = false;
    // When given, a target folder that exists already keeps what this rule
    // does not recognise (named in the main log): only the program's own
    // entries are deleted before the copy. Without it the target is emptied.
    const OwnEntries* ownInTarget = nullptr;

  private:
    int CopyItem(const std::wstring& src, const std::wstring& dst);
};

// Deletes named entries from one folder or two (either may be null or empty).
class Deleter : public LongProcess
{
  public:
    Deleter(const std::wstring* dir1, const std::wstring* dir2, const std::vector<std::wstring>* names,
            ILongProcessListener* listener);
    int Run() override;

  private:
    std::vector<std::wstring> Targets() const;

    const std::wstring* dir1_;
    const std::wstring* dir2_;
    const std::vector<std::wstring>* names_;
};

// Deletes a list of full paths.
class DeleterPaths : public LongProcess
{
  public:
    DeleterPaths(const std::vector<std::wstring>* paths, ILongProcessListener* listener);
    int Run() override;

  private:
    const std::vector<std::wstring>* paths_;
};

// Copies listed folders into a folder and removes the file that marked each
// for import, from the copy and then from the source.
class Importer : public LongProcess
{
  public:
    Importer(const std::wstring& srcDir, const std::wstring& dstDir, const std::wstring* triggerName,
             const DirEntries* entries, ILongProcessListener* listener);
    int Run() override;

    // As CopierEx's: when given, a target folder that exists already keeps
    // what this rule does not recognise (named in the main log); only the
    // program's own entries give way to the copy. Without it the target is
    // emptied.
    const OwnEntries* ownInTarget = nullptr;

  private:
    std::wstring srcDir_;
    std::wstring dstDir_;
    const std::wstring* triggerName_;
    const DirEntries* entries_;
};

// Copies named files into a folder (replacing what is there) and removes
// their ".import" companions.
class ImporterFiles : public LongProcess
{
  public:
    ImporterFiles(const std::wstring& srcDir, const std::wstring& dstDir,
                  const std::vector<std::wstring>* names, ILongProcessListener* listener);
    int Run() override;

  private:
    std::wstring srcDir_;
    std::wstring dstDir_;
    const std::vector<std::wstring>* names_;
};

// One conversion of a source into a target.
class Converter
{
  public:
    Converter(const std::wstring& src, const std::wstring& dst, ILongProcessListener* listener)
        : src_(src), dst_(dst), listener_(listener)
    {
    }
    virtual ~Converter() = default;
    virtual int Run() = 0;
    // The amount of work in bytes.
    virtual uint64_t Size() = 0;
    const std::wstring& Source() const { return src_; }
    const std::wstring& Target() const { return dst_; }

  protected:
    std::wstring src_;
    std::wstring dst_;
    ILongProcessListener* listener_;
};

class ConverterCreator
{
  public:
    virtual ~ConverterCreator() = default;
    virtual std::shared_ptr<Converter> Create(const std::wstring& src, const std::wstring& dst,
                                              ILongProcessListener* listener) = 0;
};

// Runs one converter per named file; `done` is exact after each converter
// whatever the converter reported on the way.
class Conversion : public LongProcess
{
  public:
    Conversion(const std::wstring& srcDir, const std::wstring& dstDir, const std::vector<std::wstring>& names,
               ConverterCreator& creator, ILongProcessListener* listener);
    int Run() override;

  private:
    std::vector<std::shared_ptr<Converter>> converters_;
};

} // namespace k7700
