// Prints the colours that the desktop's scheme gives a Qt program that keeps
// no colours of its own, so that the dark-desktop test can tell that its
// desktop really is dark before it looks at Miv under it.

#include <QGuiApplication>
#include <QPalette>
#include <QTextStream>

int main(int argc, char* argv[])
{
    QGuiApplication app(argc, argv);
    const QPalette palette = QGuiApplication::palette();
    QTextStream out(stdout);
    for (const auto& [name, role] :
         {std::pair{"window", QPalette::Window}, std::pair{"base", QPalette::Base}, std::pair{"text", QPalette::Text}})
        out << name << '=' << palette.color(role).name() << '\n';
    return 0;
}
