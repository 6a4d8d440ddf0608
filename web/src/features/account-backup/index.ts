// The account backup file: reading it, checking it, and the settings section
// that exports and imports it.
export * from "./model/backupFile";
export { checkBackupNames, type BackupProblem } from "./model/backupCheck";
export { BackupSection } from "./components/BackupSection";
