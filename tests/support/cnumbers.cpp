// Built into every test and benchmark, as their mains are Qt's: libmpv starts
// only where numbers are written the C way, and QApplication has just set the
// user's locale. The program's own main does the same.
#include <QCoreApplication>

#include <clocale>

namespace {

void UseCNumbers()
{
    std::setlocale(LC_NUMERIC, "C");
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(UseCNumbers)
