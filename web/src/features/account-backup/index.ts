// The account backup file: reading it, checking it, and the settings section
// that exports and imports it.
import { preloadableLazy } from "@/ui/lazy/preloadableLazy";
export * from "./model/backupFile";
export { checkBackupNames, type BackupProblem } from "./model/backupCheck";
// The section loads when first shown.
export const BackupSection = preloadableLazy(() =>
  import("./components/BackupSection").then((module) => module.BackupSection),
);
