#pragma once

class QTranslator;

/// Installs Qt's own dialog texts in German (qtbase_de, from the package qt6-translations-l10n):
/// without them the file dialogs would speak English beside German filters. The translator
/// belongs to the application; nullptr when the texts are not installed.
QTranslator* InstallQtGermanTexts();
