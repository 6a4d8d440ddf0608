export const de = {
  projects: {
    members: "Mitglieder",
    role: "Rolle",
    roleOwner: "Eigentümer",
    roleMember: "Mitglied",
    ownerMin: "Das Projekt muss mindestens einen Eigentümer haben",
    roleUpdateError: "Die Rolle konnte nicht aktualisiert werden",
    projectMissing: "Projekt fehlt",
  },
  taskApproval: {
    requireApproval: "Braucht Freigabe",
    requireAiReview: "Braucht KI-Prüfung",
    canMergePrimary: "Darf in den Hauptbranch mergen",
    allowedColumns: "Erlaubte Spalten",
    ruleUpdated: "Prüfregel aktualisiert",
    ruleFailed: "Die Regel konnte nicht aktualisiert werden",
    permissionUpdated: "Berechtigung aktualisiert",
    permissionFailed: "Die Berechtigung konnte nicht aktualisiert werden",
    moveNotAllowed: "Du darfst keine Tasks in diese Spalte verschieben",
  },
};
