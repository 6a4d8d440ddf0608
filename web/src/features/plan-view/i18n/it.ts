// Texts of the plan page.
export const it = {
  planView: {
    choosePlanner: "Scegli il Planning Agent.",
    architecturePending: "Architettura da decidere prima del piano.",
    analysisNotPublished: "Pubblica e completa l’analisi corrente prima di generare il piano.",
    seedObjective: "Piano da completare",
    choicesChanged: "Il piano ha modificato le scelte confermate.",
    planTitle: "Work Plan",
    startDate: "Data di partenza",
    mode: "Modalità",
    mode_milestones: "Traguardi",
    mode_sprints: "Sprint",
    generate: "Genera piano",
    generating: "Generazione del piano…",
    stop: "Interrompi",
    jobProgress: "Elaborazione del piano",
    desktopNeeded: "Apri il progetto nell’app desktop con gli agenti abilitati.",
    publishedPlanMissing: "Revisione pubblicata del piano non disponibile.",
    planChanged: "Il piano è cambiato: ricarica la revisione corrente prima di salvare.",
    analysisChanged: "Il piano deve usare la revisione corrente dell’analisi.",
    localDraftDiffers: "Esiste una bozza locale diversa. Confrontala prima di salvare questa modifica.",
  },
};
