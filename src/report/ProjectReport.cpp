/*
 * Assembles a project report as a flat list of ReportBlock values and turns it into HTML or PDF.
 * The constructor does the costly work once: drawing the pictures (which runs a compile), laying
 * out the navigation diagram and collecting lint lines. blocks() builds the sections in a fixed
 * order from those stored results and the project. html() and writePdf each call blocks() again,
 * so both outputs carry the same content. The diagram block points at the member diagram_, so
 * blocks must not be used after the report object is gone.
 */
#include "report/ProjectReport.h"

#include "core/insight/CrossReference.h"
#include "core/insight/Lint.h"
#include "core/insight/Navigation.h"
#include "core/insight/OrganDescription.h"
#include "core/insight/References.h"
#include "core/insight/SpaceBudget.h"
#include "core/io/Files.h"
#include "core/model/Organs.h"
#include "core/settings/AlarmSettings.h"
#include "core/text/Gbk.h"

#include <QBuffer>
#include <QPdfWriter>

#include <cstdio>

namespace grix::report {

namespace {

using Kind = ReportBlock::Kind;

// Each builder fills only the fields its block kind uses.
ReportBlock heading(int level, std::string text, std::string id = "") {
    ReportBlock b;
    b.kind = Kind::Heading;
    b.level = level;
    b.text = std::move(text);
    b.id = std::move(id);
    return b;
}

ReportBlock paragraph(std::string text, std::string cls = "") {
    ReportBlock b;
    b.kind = Kind::Paragraph;
    b.text = std::move(text);
    b.cls = std::move(cls);
    return b;
}

ReportBlock table(std::string cls, std::vector<std::string> header, std::string attributes = "") {
    ReportBlock b;
    b.kind = Kind::Table;
    b.cls = std::move(cls);
    b.header = std::move(header);
    b.attributes = std::move(attributes);
    return b;
}

ReportBlock rawHtml(std::string text) {
    ReportBlock b;
    b.kind = Kind::Html;
    b.text = std::move(text);
    return b;
}

// Picture 0 stands for the project settings. Organ 0 leaves out the organ part, so (3,5) gives
// "3-5" and (3,0) gives "3".
std::string pictureName(int picture, int organ) {
    if (picture == 0)
        return "工程设置";
    return std::to_string(picture) + (organ > 0 ? "-" + std::to_string(organ) : std::string());
}

// Font indices 0 to 3 have names; any other index is shown as its number.
std::string fontName(int font) {
    static const char *const names[] = {"宋体", "黑体", "楷体", "隶书"};
    return font >= 0 && font < 4 ? names[font] : std::to_string(font);
}

// pixelated rendering keeps the dots sharp when a browser scales the picture images.
const char *kStyle = R"(<style>
body { font-family: sans-serif; font-size: 10pt; margin: 2em; color: #222; }
h1 { font-size: 18pt; } h2 { font-size: 14pt; border-bottom: 1px solid #888; margin-top: 1.6em; }
h3 { font-size: 11pt; margin-top: 1.2em; }
table { border-collapse: collapse; margin: 0.4em 0; }
th, td { border: 1px solid #aaa; padding: 2px 6px; text-align: left; vertical-align: top; }
th { background: #e8ecf0; }
img.picture { border: 1px solid #555; image-rendering: pixelated; }
.error { color: #b00020; } .warning { color: #8a5a00; }
</style>
)";

// Compile log lines that report a fault: they end in "!", notes in "。".
std::vector<std::string> faultLines(const std::string &log) {
    // Splits on '\n' and strips trailing CR. It keeps lines that end in '!' or contain the error
    // word, unless they hold either no-error phrase. A last line without a newline is still
    // checked, and an empty log yields no lines.
    std::vector<std::string> out;
    std::size_t at = 0;
    while (at < log.size()) {
        std::size_t end = log.find('\n', at);
        if (end == std::string::npos)
            end = log.size();
        std::string line = log.substr(at, end - at);
        while (!line.empty() && (line.back() == '\r' || line.back() == '\n'))
            line.pop_back();
        if (!line.empty() && (line.back() == '!' || line.find("错误") != std::string::npos) &&
            line.find("无错误") == std::string::npos && line.find("没有检查出错误") == std::string::npos)
            out.push_back(line);
        at = end + 1;
    }
    return out;
}

// The picture a key function leads to, for the key map.
std::string keyAction(const CProject &p, const std::string &r) {
    std::string out = organFormatText(r);
    // Uses the same jump condition as the navigation diagram. An in-range target adds its
    // description; an out-of-range target adds the not-found marker.
    if (getField(r, functionKey::keyFunction) == 2 && getField(r, functionKey::jumpKind) == 0) {
        const int to = getField(r, functionKey::jumpPicture);
        if (to >= 1 && to <= pictureCountSafe(p))
            out += " \"" + displayText(headerDescription(p.organs[static_cast<std::size_t>(to - 1)][0])) + "\"";
        else
            out += " (不存在)";
    }
    // The organ's address, if it has one, follows after a comma.
    const std::string address = organAddressText(p, r);
    if (!address.empty())
        out += ", " + address;
    return out;
}

// Every function key of a picture by its key name, and the ∧/∨ keys that no
// function key takes over.
ReportBlock keyMap(const CProject &p, int picture) {
    const PictureSlots &records = p.organs[static_cast<std::size_t>(picture - 1)];
    ReportBlock keys =
        table("keys", {"按键", "元件", "功能", "隐形", "加密"}, " data-picture=\"" + std::to_string(picture) + "\"");
    for (int k = 1; k <= pictureOrganCountSafe(p, picture); ++k) {
        const std::string &r = records[static_cast<std::size_t>(k)];
        if (organType(r) != OrganType::FunctionKey)
            continue;
        const int key = getField(r, functionKey::keyIndex);
        // Same key-index bound as the diagram: within both keyCount and kMaxKeys. Otherwise the
        // index is shown with the not-found marker.
        const std::string name = key >= 0 && key < std::min(p.screen.keyCount, kMaxKeys)
                                     ? displayText(p.screen.keyName[static_cast<std::size_t>(key)])
                                     : std::to_string(key) + " (不存在)";
        keys.rows.push_back({name, std::to_string(k), keyAction(p, r),
                             getField(r, functionKey::hidden) == 1 ? "是" : "否",
                             getField(r, functionKey::encrypted) == 1 ? "是" : "否"});
    }
    // Up and down links that pictureLinks reports for this picture are added as extra rows with an
    // empty organ column.
    for (const PictureLink &l : pictureLinks(p))
        if (l.from == picture && (l.kind == LinkKind::Up || l.kind == LinkKind::Down))
            keys.rows.push_back(
                {l.kind == LinkKind::Up ? "∧" : "∨", "", "画面顺序 → 画面 " + std::to_string(l.to), "否", "否"});
    // A picture with no rows gets a paragraph instead of an empty table.
    if (keys.rows.empty())
        return paragraph("本画面没有功能按键。", "keys");
    return keys;
}

} // namespace

// drawPictures compiles the project here, so building a report runs a full compile whose output
// blocks() reuses.
CProjectReport::CProjectReport(const CProject &project, const CompileOptions &options, std::string title)
    : project_(project), options_(options), title_(std::move(title)), pictures_(drawPictures(project, options)),
      diagram_(layoutNavigation(project)) {
    for (const Finding &f : lintProject(project, &options.styles))
        lintLines_.push_back(formatFinding(f));
}

std::vector<ReportBlock> CProjectReport::blocks() const {
    const CProject &p = project_;
    std::vector<ReportBlock> out;
    out.push_back(heading(1, "工程报告: " + title_));

    // A project that does not compile must not read as sound: the compile's
    // faults and log come first.
    const CompileOutput &compile = pictures_.compile;
    // A compile with no errors but an empty image still counts as failed.
    const bool compiled = compile.errorCount == 0 && !compile.image.empty();
    if (!compiled) {
        // The log is converted lossily, so bad GBK bytes cannot stop the report.
        const std::string log = gbkToUtf8Lossy(compile.logGbk);
        // The opening and closing raw div wrap all the compile-failure blocks as one unit.
        out.push_back(rawHtml("<div class=\"compile-errors\">\n"));
        out.push_back(
            paragraph("错误: 工程编译未通过, 发现 " + std::to_string(compile.errorCount) + " 处错误。", "error"));
        ReportBlock faults;
        faults.kind = Kind::List;
        faults.cls = faults.itemCls = "error";
        faults.items = faultLines(log);
        out.push_back(faults);
        out.push_back(paragraph("编译日志:", "error"));
        ReportBlock pre;
        pre.kind = Kind::Preformatted;
        pre.cls = "error";
        pre.text = log;
        out.push_back(pre);
        out.push_back(rawHtml("</div>\n"));
    }

    // Header: models, link and settings (ration and alarms have their own parts).
    out.push_back(heading(2, "工程概要", "header"));
    ReportBlock header = table("header", {});
    // Dot counts are the canvas pixels divided by scale, truncated.
    const int widthDots = static_cast<int>(static_cast<float>(p.screen.canvasWidth) / p.screen.scale);
    const int heightDots = static_cast<int>(static_cast<float>(p.screen.canvasHeight) / p.screen.scale);
    header.rows.push_back({"屏幕", std::to_string(widthDots) + "×" + std::to_string(heightDots) + " 点, " +
                                       std::to_string(p.screen.keyCount) + " 个按键"});
    char area[64];
    // The download bounds are printed as four-digit hex; snprintf truncates if the text exceeds
    // the buffer.
    std::snprintf(area, sizeof area, "%04x~%04x (%d 字节)", p.screen.downloadStart, p.screen.downloadEnd,
                  p.screen.downloadSize);
    header.rows.push_back({"下载区", area});
    header.rows.push_back({"画面数", std::to_string(pictureCountSafe(p))});
    // Settings whose names start with the ration or alarm prefix are left out here. The ration
    // ones reappear in the ration section, and alarms are built from alarmSettings instead.
    for (const Property &prop : settingsProperties(p))
        if (prop.first.rfind("配方", 0) != 0 && prop.first.rfind("报警", 0) != 0)
            header.rows.push_back({prop.first, prop.second});
    out.push_back(header);

    out.push_back(heading(2, "检查结果", "lint"));
    // Three outcomes: no findings and compiled, no findings but a failed compile, or a list of
    // findings.
    if (lintLines_.empty() && compiled) {
        out.push_back(paragraph("没有发现问题。"));
    } else if (lintLines_.empty()) {
        out.push_back(paragraph("检查没有发现问题, 但工程编译未通过 (见上)。", "error"));
    } else {
        ReportBlock lint;
        lint.kind = Kind::List;
        lint.cls = "lint";
        lint.items = lintLines_;
        out.push_back(lint);
    }

    out.push_back(heading(2, "画面导航", "navigation"));
    out.push_back(paragraph("实线: 功能按键的画面跳转; 虚线: ∧/∨ 键的画面顺序; 粗框: 初始画面。"));
    ReportBlock diagram;
    diagram.kind = Kind::Diagram;
    // Points at the member layout rather than copying it.
    diagram.diagram = &diagram_;
    out.push_back(diagram);

    out.push_back(heading(2, "画面", "pictures"));
    if (!pictures_.fromImage)
        out.push_back(paragraph("工程编译未通过, 画面只画出元件的外框。", "error"));
    // pictures_ holds one image per picture, so n runs over every picture.
    for (int n = 1; n <= static_cast<int>(pictures_.pictures.size()); ++n) {
        const PictureSlots &records = p.organs[static_cast<std::size_t>(n - 1)];
        out.push_back(heading(3, "画面 " + std::to_string(n) + ": " + displayText(headerDescription(records[0])),
                              "picture-" + std::to_string(n)));
        ReportBlock image;
        image.kind = Kind::Image;
        image.cls = "picture";
        image.imageName = QString("picture-%1.png").arg(n);
        image.image = pictures_.pictures[static_cast<std::size_t>(n - 1)];
        out.push_back(image);
        const BitmapList bitmaps = pictureBitmapSizes(p, n, &options_.styles);
        ReportBlock organs = table("organs", {"元件", "类型", "位置", "尺寸", "地址", "格式", "文字"},
                                   " data-picture=\"" + std::to_string(n) + "\"");
        for (int k = 1; k <= pictureOrganCountSafe(p, n); ++k) {
            const std::string &r = records[static_cast<std::size_t>(k)];
            const std::vector<Property> props = organProperties(p, r);
            // props[1] is used as the position column, so organProperties must return at least two
            // entries.
            organs.rows.push_back({std::to_string(k), organTypeName(organType(r)), props[1].second,
                                   organSizeText(p, r, bitmaps), organAddressText(p, r), organFormatText(r),
                                   organTextSummary(r)});
        }
        out.push_back(organs);
        out.push_back(keyMap(p, n));
    }

    out.push_back(heading(2, "交叉引用", "xref"));
    ReportBlock xref = table("xref", {"地址", "画面-元件", "类型", "读写"});
    for (const XrefRow &x : crossReference(p))
        xref.rows.push_back({x.address, pictureName(x.picture, x.organ), x.type, x.access});
    out.push_back(xref);

    out.push_back(heading(2, "报警列表", "alarms"));
    if (p.alarmSettings.empty()) {
        out.push_back(paragraph("未设置报警列表。"));
    } else {
        const AlarmSettings a = parseAlarmSettings(p.alarmSettings);
        // alarmVariable may return null; then every address cell shows "?".
        const Variable *v = alarmVariable(p, a);
        out.push_back(paragraph("字体 " + fontName(a.font) + ", 字宽 " + std::to_string(a.width) + ", 字高 " +
                                std::to_string(a.height)));
        ReportBlock alarms = table("alarms", {"序号", "地址", "报警内容"});
        // One row per alarm text, numbered from 1.
        for (std::size_t i = 0; i < a.texts.size(); ++i)
            alarms.rows.push_back({std::to_string(i + 1),
                                   v ? displayText(alarmAddressText(*v, a.start, static_cast<int>(i))) : "?",
                                   readableInfoText(a.texts[i])});
        out.push_back(alarms);
    }

    out.push_back(heading(2, "配方设置", "ration"));
    if (p.rationSettings.empty()) {
        out.push_back(paragraph("未设置配方。"));
    } else {
        ReportBlock ration = table("ration", {});
        for (const Property &prop : settingsProperties(p))
            if (prop.first.rfind("配方", 0) == 0)
                ration.rows.push_back({prop.first, prop.second});
        out.push_back(ration);
    }

    const SpaceBudget budget = spaceBudget(p);
    out.push_back(heading(2, "空间", "space"));
    const int used = compile.imageLength;
    // Example: 3000 bytes used of 8000 available prints 37.5%. Use above the budget adds the error
    // class.
    if (used > 0 && budget.availableBytes > 0) {
        char share[128];
        std::snprintf(share, sizeof share, "下载数据 %d 字节, 可用 %d 字节, 占 %.1f%%。", used, budget.availableBytes,
                      100.0 * used / budget.availableBytes);
        out.push_back(paragraph(share, used > budget.availableBytes ? "share error" : "share"));
    } else {
        // Reached when nothing was measured or no space is available; the message points to the
        // compile log at the top.
        out.push_back(paragraph("工程编译未通过, 可用 " + std::to_string(budget.availableBytes) +
                                    " 字节; 实际使用空间未知 (编译日志见报告开头)。",
                                "share error"));
    }
    ReportBlock perPicture = table("space-pictures", {"画面", "字节"});
    for (std::size_t i = 0; i < budget.pictureBytes.size(); ++i)
        perPicture.rows.push_back({std::to_string(i + 1), std::to_string(budget.pictureBytes[i])});
    out.push_back(perPicture);
    ReportBlock glyphs = table("space-glyphs", {"字体", "字宽×字高", "点阵数"});
    for (const GlyphUse &g : budget.glyphs)
        glyphs.rows.push_back({g.font < 0 ? "位图" : fontName(g.font),
                               g.font < 0 ? "" : std::to_string(g.width) + "×" + std::to_string(g.height),
                               std::to_string(g.glyphs)});
    out.push_back(glyphs);
    return out;
}

std::string CProjectReport::html() const {
    // Wraps the rendered blocks in a full UTF-8 document with the embedded style sheet and an
    // escaped title.
    return "<!DOCTYPE html>\n<html lang=\"zh-CN\"><head><meta charset=\"utf-8\"/><title>工程报告 " +
           htmlEscape(title_) + "</title>\n" + kStyle + "</head><body>\n" + blocksToHtml(blocks()) + "</body></html>\n";
}

Status CProjectReport::writeHtml(const std::string &path) const { return writeFileAtomic(path, html()); }

Status CProjectReport::writePdf(const std::string &path, PageLayout *layout) const {
    QByteArray pdf;
    {
        QBuffer buffer(&pdf);
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter writer(&buffer);
        writer.setPageSize(QPageSize(QPageSize::A4));
        writer.setPageMargins(QMarginsF(15, 15, 15, 15), QPageLayout::Millimeter);
        // At 96 dots per inch, device units match CSS pixels.
        writer.setResolution(96);
        writer.setTitle(QString::fromStdString("工程报告 " + title_));
        writer.setCreator("grix-cli");
        if (!blocksToPages(blocks(), writer, layout))
            return Status::failure("PDF 生成失败");
    }
    // Empty output counts as a failure even when blocksToPages reported success.
    if (pdf.isEmpty())
        return Status::failure("PDF 生成失败");
    return writeFileAtomic(path, std::string(pdf.constData(), static_cast<std::size_t>(pdf.size())));
}

} // namespace grix::report
