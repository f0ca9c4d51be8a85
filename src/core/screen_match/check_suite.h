#pragma once

#include "core/screen_match/check_sandbox.h"
#include "core/screen_match/check_verdict.h"
#include "core/screen_match/screen_binding.h"

#include <QImage>
#include <QStringList>

#include <atomic>
#include <memory>

namespace screen_match {

// What one check did on one image.
struct CheckRun
{
    CheckVerdict verdict;
    ScreenTrace trace;  // filled when asked for
    QString output;     // what the check printed
};

// Named checks in a sandbox of their own, each a Lua function run with `screen` bound to one
// image at a time. The state lives as long as the suite, so a check's globals carry over from one
// image to the next, as they would in a script that looks at several screens.
class CheckSuite
{
public:
    static constexpr int MAX_CHECKS = 1000;

    explicit CheckSuite(int time_limit_ms = CheckSandbox::TIME_LIMIT_MS);

    // Runs a checks file, whose code calls check("name", function() ... end) once per check.
    // False, with the reason, when it does not compile or run, names a check twice, passes
    // something that is not a name and a function, or defines no check at all.
    bool load_file_code(const QByteArray &code, const QString &file_name, QString *error);
    // Adds one check whose body is Lua code (a function body: it may `return`).
    bool add_check(const QString &name, const QByteArray &body, QString *error);

    QStringList names() const { return m_names; }
    void set_template_root(const QString &dir) { m_binding->set_template_root(dir); }
    void set_cancel_flag(const std::atomic<bool> *cancel) { m_sandbox.set_cancel_flag(cancel); }

    // The image every following run reads.
    void bind(const QImage &image) { m_binding->bind(image); }
    void unbind() { m_binding->unbind(); }
    // Runs check `index` on the bound image.
    CheckRun run(int index, bool with_trace = false);

private:
    CheckSandbox m_sandbox;
    std::shared_ptr<ScreenBinding> m_binding;
    QStringList m_names;
    bool m_collecting = false;
    QString m_collect_error;
};

} // namespace screen_match
