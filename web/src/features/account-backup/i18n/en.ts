import type { TextsOf } from "@/platform/i18n/dictionaries";
import type { it } from "./it";

export const en: TextsOf<typeof it> = {
  account: {
    backupTitle: "Project backup",
    backupBody: "Export every project of the account to one file and restore them as new projects.",
    exportTitle: "Export",
    exportBody: "A JSON file with every project and its tasks.",
    exportAll: "Export all projects",
    exportEmpty: "No projects to export",
    exportDone: "{{count}} projects exported",
    exportFailed: "Export failed",
    importTitle: "Import",
    importBody: "The file's projects are created as new ones: existing projects do not change.",
    chooseBackup: "Choose or drop a backup file here (.json)",
    fileTooBig: "The file is over the {{mb}} MB limit",
    validating: "Checking the file…",
    validationErrors: "The file has errors: no project was imported",
    fileValid: "Valid file: {{count}} projects",
    projectsInFile: "{{count}} projects in the file",
    exportedAt: "exported on {{date}}",
    projectN: "Project {{n}}",
    rowPrefix: "row {{row}}: ",
    projectName: "Name",
    rowCount: "Tasks",
    projectDescription: "Description",
    importProjects: "Import the projects",
    importingAll: "Importing {{total}} projects…",
    importDone: "{{count}} projects imported",
    importFailed: "Import failed",
  },
  projects: { readFileFailed: "The file could not be read" },
};
