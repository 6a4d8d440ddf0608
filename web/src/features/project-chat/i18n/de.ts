export const de = {
  projects: {
    chatTitle: "Projekt-Chat",
    chatMembers: 'Unterhaltung zwischen den Mitgliedern von "{{name}}"',
    chatClose: "Chat schließen",
    chatEmptyBody: "Schreibe die erste Nachricht, um die Unterhaltung mit dem Team zu beginnen.",
    chatNoPermission: "Du darfst im Chat dieses Projekts nicht schreiben.",
    chatPlaceholder: "Nachricht schreiben… Mit @ erwähnen",
    chatHint: "Senden mit Enter · Neue Zeile mit Umschalt+Enter",
    messageSendError: "Fehler beim Senden der Nachricht",
    chatMessageUpdated: "Nachricht aktualisiert",
    chatEditError: "Fehler beim Bearbeiten der Nachricht",
    chatMessageDeleted: "Nachricht gelöscht",
    chatDeleteError: "Fehler beim Löschen der Nachricht",
    chatMissingScope: "Projekt oder Benutzer fehlt",
    chatMessageNotFound: "Nachricht nicht gefunden",
    chatSend: "Senden",
    chatEdit: "Bearbeiten",
    chatDelete: "Löschen",
    chatComposerLabel: "Nachricht",
    chatEditLabel: "Nachricht bearbeiten",
  },
  dashboard: {
    noMessages: "Keine Nachrichten",
  },
  common: {
    edited: "bearbeitet",
  },
};
