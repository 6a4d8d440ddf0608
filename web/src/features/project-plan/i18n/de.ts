// Texts of project plans: statuses, progress kinds and reasons.
import type { TextsOf } from "@/platform/i18n/dictionaries";
import type { it } from "./it";

export const de: TextsOf<typeof it> = {
  projectPlan: {
    draft: "Entwurf",
    approved: "Genehmigt",
    active: "In Arbeit",
    ready: "Bereit für den finalen Merge",
    completed: "Abgeschlossen",
    suspended: "Ausgesetzt · wartet auf Genehmigung",
    repairTask: "Korrekturaufgabe",
    progress_completed: "Abgeschlossen",
    progress_active: "In Arbeit",
    progress_review: "In Prüfung",
    progress_attention: "Eingriff nötig",
    progress_pending: "Nicht begonnen",
    reason_approval: "Deine Genehmigung der Aufgabe ist erforderlich.",
    reason_approval_other: "Wartet auf die Genehmigung eines Kollegen.",
    reason_migration: "Wende die vom Tester genannten Migrationen an oder bestätige sie.",
    reason_drift: "Prüfe die geänderten Anforderungen oder die Voraussetzungen dieser Aufgabe.",
    reason_unavailable: "Aufgabe archiviert oder nicht verfügbar.",
    reason_blocked: "Öffne die Aufgabe, um die Blockade zu prüfen und zu lösen.",
    actionFailed: "Der Vorgang am Plan wurde nicht abgeschlossen.",
  },
};
