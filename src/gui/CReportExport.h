#pragma once
// 工程 > 导出报告…: the commissioning report of the open project, as
// grix-cli report writes it, to an HTML or a PDF file the user names.
class QWidget;
class QString;

namespace grix::gui {

class CGRIXDoc;

// Asks for the file (the name's extension chooses the form: ".pdf" for PDF,
// otherwise HTML) and writes the report; a failure is shown in a message box.
// Returns the path written, empty when nothing was written.
QString exportReport(CGRIXDoc &doc, QWidget *window);

// Whether this build has the report (Qt Gui was found for it).
bool reportAvailable();

} // namespace grix::gui
