/*
 * Runs a compile as a state machine. start resets the errors, the log and the state. Each step()
 * call runs one stage (display check, bitmap check, parameter check with conversion, summary,
 * image build) and returns false once Done. A fault in the display or bitmap check jumps straight
 * to the summary, and a summary with faults ends without an image. The image, listing and
 * registers are given out only after a successful run. compileProject drives it all on a copy of
 * the project.
 */
#include "core/compiler/Compiler.h"

#include "core/compiler/CompilerState.h"
#include "core/io/Files.h"
#include "core/styles/StyleLibrary.h"

#include <cstdio>

namespace grix {

// The first style kind that cannot be read aborts the load with its status.
Result<StyleData> loadStyleData(const std::string &programDir) {
    StyleData data;
    for (StyleKind kind : kStyleKinds) {
        auto records = readStyles(programDir, kind);
        if (!records)
            return records.status();
        data.records[static_cast<std::size_t>(kind)] = std::move(*records);
    }
    return data;
}

CCompiler::CCompiler(CProject &project, CompileOptions options)
    : project_(project), options_(std::move(options)), buffer_(kImageBufferSize, 0xFF) {
    state_ = std::make_unique<CCompilerState>(project_, options_, log_, errors_);
}

CCompiler::~CCompiler() = default;

void CCompiler::start() {
    // A stale listing is removed first, so a compile that fails leaves no listing file behind.
    if (!options_.listingPath.empty() && fileExists(options_.listingPath))
        std::remove(options_.listingPath.c_str());
    errors_ = 0;
    imageLength_ = 0;
    step_ = DisplayCheck;
    listing_.clear();
    listingStatus_ = Status::success();
    // The state is rebuilt after errors_ is reset; it keeps references to log_ and errors_, so its
    // faults land in this compiler.
    state_ = std::make_unique<CCompilerState>(project_, options_, log_, errors_);
    log_.clear();
    log_.append("开始编译工程...\r\n");
}

bool CCompiler::step() {
    switch (step_) {
    case DisplayCheck:
        state_->displayCheck();
        step_ = errors_ > 0 ? Summary : BitmapCheck;
        break;
    case BitmapCheck:
        state_->bitmapCheck();
        step_ = errors_ > 0 ? Summary : ParameterCheck;
        break;
    case ParameterCheck:
        // Conversion runs only when the parameter check passes, and the space report only when
        // conversion succeeds too; faults from either are counted in the summary.
        if (state_->parameterCheck() && state_->convert())
            state_->spaceReport(imageLength_);
        step_ = Summary;
        break;
    case Summary:
        if (errors_ > 0) {
            char buf[64];
            std::snprintf(buf, sizeof buf, "检查出 %d 处错误!\r\n", errors_);
            log_.append(buf);
            step_ = Done;
        } else {
            log_.append("没有检查出错误。\r\n");
            step_ = BuildImage;
        }
        break;
    case BuildImage:
        imageLength_ = buildImage(*state_, buffer_);
        listing_ = writeListing(*state_, buffer_);
        if (!options_.listingPath.empty())
            listingStatus_ = writeFileAtomic(options_.listingPath, listing_);
        step_ = Done;
        break;
    default:
        break;
    }
    return step_ != Done;
}

void CCompiler::runToEnd() {
    while (step())
        ;
}

// Success also requires a non-empty listing. A failed listing write does not count; it is reported
// separately as listingWritten.
bool CCompiler::succeeded() const { return step_ == Done && errors_ == 0 && !listing_.empty(); }

std::string CCompiler::image() const {
    if (!succeeded())
        return {};
    return std::string(buffer_.begin(), buffer_.begin() + imageLength_);
}

const std::vector<RegisterBinding> &CCompiler::registers() const {
    static const std::vector<RegisterBinding> none;
    return succeeded() && state_ ? state_->registers : none;
}

CompileOutput CCompiler::output() const {
    CompileOutput out;
    out.image = image();
    out.imageLength = imageLength_;
    out.logGbk = log_.gbk();
    out.errorCount = errors_;
    out.listing = succeeded() ? listing_ : std::string();
    out.listingWritten = listingStatus_;
    out.projectSettings = project_.projectSettings;
    out.rationSettings = project_.rationSettings;
    out.registers = registers();
    return out;
}

// The compile works on a copy because the compiler needs a mutable project, so the caller's
// project is left unchanged. Faults come back in errorCount and the log, never as a failed Result.
Result<CompileOutput> compileProject(const CProject &project, const CompileOptions &options) {
    CProject copy = project;
    CCompiler compiler(copy, options);
    compiler.start();
    compiler.runToEnd();
    return compiler.output();
}

} // namespace grix
