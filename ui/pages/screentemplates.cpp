// The measurement templates of the analyser as the pages load, test and save
// them: one list of the process in the file "meas_templates" of the
// template folder.

#include "core/fs/apppaths.h"
#include "files/fsutils.h"
#include "files/seriallist.h"
#include "files/utilserror.h"
#include "modules/analyzer/meastemplates.h"
#include "platform/sys/codepage.h"
#include "text/langtexts.h"
#include "ui/pages/screen.h"

namespace
{

MeasTemplateList& templates()
{
    return GlobalMeasTemplates(k7700::GetMeasTemplatesDir());
}

// The list in the stream form the list files are saved with.
class TemplateFile : public utils::SerializableList
{
  public:
    explicit TemplateFile(MeasTemplateList& list) : list_(list) {}
    bool Read(k7700::Stream& stream) override { return list_.Read(stream); }
    bool Write(k7700::Stream& stream) override { return list_.Write(stream); }

  private:
    MeasTemplateList& list_;
};

} // namespace

void LoadMeasTemplates()
{
    templates();
}

bool HasMeasTemplate(const CString& name)
{
    const MeasTemplateList& list = templates();
    const std::string utf8 = sys::wide_to_utf8(std::wstring(name));
    for (const MeasTemplate& t : list.templates)
        if (t.GetDisplayName() == name || t.name == utf8)
            return true;
    return false;
}

void Screen::SaveMeasTemplates()
{
    try {
        utils::CreateDirectory(k7700::GetTemplateDir());
    } catch (const utils::UtilsError& error) {
        error.Show();
        return;
    }
    TemplateFile file(templates());
    utils::SaveSerializableList(file, k7700::GetMeasTemplatesDir(), lang::Messages::BasicMeasurements(),
                                true);
}
