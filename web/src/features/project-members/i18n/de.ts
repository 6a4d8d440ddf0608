export const de = {
  projects: {
    members: "Mitglieder",
    role: "Rolle",
    roleOwner: "Eigentümer",
    roleMember: "Mitglied",
    ownerMin: "Das Projekt muss mindestens einen Eigentümer haben",
    roleUpdateError: "Fehler beim Aktualisieren der Rolle",
    roleUpdated: "Rolle aktualisiert",
    projectMissing: "Projekt fehlt",
  },
  projectMembers: {
    creator: "Ersteller",
    reviewsTitle: "Task-Prüfungen",
    operationsTitle: "Erlaubte Vorgänge",
    approvalRule: "Von diesem Benutzer erstellte Tasks erfordern eine Freigabe",
    aiReviewRule: "Von diesem Benutzer erstellte Tasks erfordern eine KI-Vorprüfung",
    moveColumns: "Darf Tasks in die Spalten verschieben",
  },
  taskApproval: {
    canMergePrimary: "Darf in den Hauptbranch mergen",
    ruleUpdated: "Prüfregel aktualisiert",
    ruleFailed: "Die Regel konnte nicht aktualisiert werden",
    permissionUpdated: "Berechtigung aktualisiert",
    permissionFailed: "Die Berechtigung konnte nicht aktualisiert werden",
    moveNotAllowed: "Du darfst keine Tasks in diese Spalte verschieben",
  },
};
