// Texts of the plan page.
export const de = {
  planView: {
    choosePlanner: "Wähle den Planning Agent.",
    architecturePending: "Die Architektur muss vor dem Plan entschieden werden.",
    analysisNotPublished: "Veröffentliche und vervollständige die aktuelle Analyse, bevor du den Plan erzeugst.",
    seedObjective: "Zu vervollständigender Plan",
    choicesChanged: "Der Plan hat die bestätigten Entscheidungen geändert.",
    planTitle: "Work Plan",
    startDate: "Startdatum",
    mode: "Modus",
    mode_milestones: "Meilensteine",
    mode_sprints: "Sprints",
    generate: "Plan erzeugen",
    generating: "Plan wird erzeugt…",
    stop: "Anhalten",
    jobProgress: "Bearbeitung des Plans",
    desktopNeeded: "Öffne das Projekt in der Desktop-App mit aktivierten Agenten.",
    publishedPlanMissing: "Die veröffentlichte Revision des Plans ist nicht verfügbar.",
    planChanged: "Der Plan hat sich geändert: Lade die aktuelle Revision neu, bevor du speicherst.",
    analysisChanged: "Der Plan muss die aktuelle Revision der Analyse verwenden.",
    localDraftDiffers: "Es gibt einen anderen lokalen Entwurf. Vergleiche ihn, bevor du diese Änderung speicherst.",
  },
};
