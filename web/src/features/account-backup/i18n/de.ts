import type { TextsOf } from "@/platform/i18n/dictionaries";
import type { it } from "./it";

export const de: TextsOf<typeof it> = {
  account: {
    backupTitle: "Projektsicherung",
    backupBody: "Alle Projekte des Kontos in eine Datei exportieren und als neue Projekte wiederherstellen.",
    exportTitle: "Exportieren",
    exportBody: "Eine JSON-Datei mit jedem Projekt und seinen Aufgaben.",
    exportAll: "Alle Projekte exportieren",
    exportEmpty: "Keine Projekte zum Exportieren",
    exportDone: "{{count}} Projekte exportiert",
    exportFailed: "Export fehlgeschlagen",
    importTitle: "Importieren",
    importBody: "Die Projekte der Datei werden neu angelegt: bestehende Projekte bleiben unverändert.",
    chooseBackup: "Sicherungsdatei wählen oder hier ablegen (.json)",
    fileTooBig: "Die Datei überschreitet die Grenze von {{mb}} MB",
    validating: "Datei wird geprüft…",
    validationErrors: "Die Datei enthält Fehler: kein Projekt wurde importiert",
    fileValid: "Gültige Datei: {{count}} Projekte",
    projectsInFile: "{{count}} Projekte in der Datei",
    exportedAt: "exportiert am {{date}}",
    projectN: "Projekt {{n}}",
    rowPrefix: "Zeile {{row}}: ",
    projectName: "Name",
    rowCount: "Aufgaben",
    projectDescription: "Beschreibung",
    importProjects: "Projekte importieren",
    importingAll: "{{total}} Projekte werden importiert…",
    importDone: "{{count}} Projekte importiert",
    importFailed: "Import fehlgeschlagen",
  },
  projects: { readFileFailed: "Die Datei konnte nicht gelesen werden" },
};
