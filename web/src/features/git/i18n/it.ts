// Texts of the task branch, diff, merge, release and repository set-up flows.
export const it = {
  kanban: {
    missingDependency: "una dipendenza non è più nel progetto",
    dependencyNotRun: "«{{name}}» non è ancora stata eseguita",
    dependencyNoBranch: "«{{name}}» non ha un branch da cui partire",
    dependencyNoMergedCommit: "«{{name}}» è stata integrata, ma manca il commit registrato",
  },
  errors: {
    taskRepositoryRequired: "La task richiede la cartella locale del repository.",
    taskWorktreeRequired:
      "Il worktree della task non è disponibile. L’esecuzione non può partire nella cartella principale.",
    taskWorktreeBranchMismatch: "Il worktree non è sul branch della task {{branch}}. L’esecuzione è stata interrotta.",
    runAborted: "Esecuzione interrotta",
  },
  taskGitComment: {
    completed: "Ho concluso il lavoro su “{{taskName}}”. È pronto per la tua verifica.",
    failed: "Non sono riuscito a completare “{{taskName}}”. Il task richiede ancora attenzione.",
    saved: "Le modifiche della task sono state salvate. Puoi rivederle in Plinthwick Tree.",
    unchanged: "Questa esecuzione non ha prodotto nuove modifiche da salvare.",
  },
  taskGit: {
    staleBranch:
      "Il branch esistente `{{branch}}` non parte più da `{{base}}`. Scarta il branch incompleto oppure ripristina il branch di partenza prima di rilanciare la task.",
    resolutionFailed: "Impossibile completare la risoluzione automatica della dipendenza {{branch}}. {{reason}}",
    resolutionUnverified: "Risoluzione non verificata.",
    resolvingConflicts:
      "Ho rilevato conflitti tra i lavori. Avvio la risoluzione automatica e i controlli del progetto prima di proseguire.",
    conflictsResolved: "Conflitti risolti e integrazione verificata. Controlli superati: {{checks}}.",
    worktreeChanged: "Il worktree della task è cambiato durante la risoluzione dei conflitti.",
    prepareFailed: "Impossibile creare il branch Git",
    finishFailed: "Impossibile chiudere il branch Git",
    movedToBlocked: "La task è stata spostata in blocked.",
    linkFailed: "Il branch della task non è stato registrato: {{error}}",
  },
  workspace: {
    destBranch: "il branch di destinazione",
    mergeConflictFrom: " dal branch `{{branch}}`",
    mergeConflictFailed: "Il merge{{origin}} verso `{{destination}}` è fallito per conflitti Git.",
    mergeConflictResolve:
      "Risolvi i conflitti verso `{{destination}}`: integra quel branch nel branch della task, sistema tutti i file in conflitto e committa sul branch della task.",
    mergeConflictLeaveReady:
      "Non completare tu il merge sul branch di destinazione: lascia la task pronta per un nuovo merge senza conflitti.",
    resolveConflicts: "Risolvi conflitti",
    mergeConflictStartFailed: "Impossibile avviare la risoluzione dei conflitti",
    mergeFailed: "Unione di {{source}} in {{target}} non riuscita",
    mergeOkSideFail: "Unione riuscita, ma non ho aggiornato commento o colonna della task",
    mergedInto: "{{source}} è stata unita in {{target}}",
    noCompare: "Nessun punto di confronto per queste modifiche",
    yesMerge: "Sì, unisci",
    columnMoveRefused: "Non sei autorizzato a spostare i task in questa colonna",
    delegatedMergeUnavailable:
      "L’unione su un altro computer non è ancora disponibile: apri il progetto nell’app desktop sul PC con la cartella.",
    gitDiffTitle: "Git diff",
    noBranch: "nessun branch",
    fromBase: " · da {{base}}",
    filesSplit: " · {{count}} file · split view",
    showImages: "Mostra foto",
    hideImages: "Nascondi foto",
    refresh: "Aggiorna",
    noChangesVs: "Nessuna modifica rispetto a {{base}}.",
    noChangesInRepo: "Nessuna modifica nel repository.",
    original: "Originale",
    modifiedFile: "Modificato",
    imageAbsent: "Foto assente in questa versione.",
    imageUnavailable: "Foto non disponibile o troppo grande per l’anteprima.",
    binaryUnavailable: "File binario: la split view non è disponibile.",
    noHunkUntracked: "Nessun hunk nel diff HEAD per questo file. Potrebbe essere non tracciato.",
    noHunk: "Nessun hunk nel diff HEAD per questo file.",
    changeAdded: "Nuovo",
    changeDeleted: "Cancellato",
    changeRenamed: "Rinominato",
    changeModified: "Modificato",
  },
  projects: {
    primaryBranchInvalid: "Usa solo lettere, numeri, punto, trattino, underscore e slash.",
    localPathRequired: "Indica la cartella del progetto sul tuo PC",
    releaseUnavailable: "Release non attive o cartella progetto non disponibile.",
    releasePlanTargetMismatch: "La destinazione del piano è diversa dal branch di release configurato.",
    gitInitConfirmTitle: "Inizializzare Git?",
    gitInitConfirmBody:
      "La cartella scelta non contiene un repository Git. Vuoi eseguire git init in questo percorso?\n\n{{path}}",
    gitInitConfirmAction: "Esegui git init",
    gitInitialized: "Repository Git inizializzato nella cartella",
    fullAccess: "Accesso completo al computer",
    fullAccessUnavailable:
      "Il sandbox della CLI non è disponibile su questo computer: i run locali girano con accesso completo.",
    fullAccessOnHint:
      "L’agente ha gli stessi poteri del tuo utente su questo computer: può leggere chiavi SSH, credenziali e dati personali. Usalo solo per questo progetto e solo se serve.",
    fullAccessOffHint:
      "L’agente usa il sandbox della CLI dove esiste (Codex e Cursor scrivono solo nel progetto); Claude Code e Gemini approvano da soli i comandi. Attivalo solo se devi firmare per device o fare archive.",
  },
  agentModels: {
    remotePullDirty: "Il branch {{branch}} è stato pushato, ma la cartella locale ha modifiche: non l’ho scaricato.",
    remotePullFailed: "Impossibile scaricare il branch {{branch}}: {{error}}",
    remotePushFailedShort: "sincronizzazione non riuscita",
    remoteNotAllowed: "Non sei autorizzato a usare questo computer",
    remoteNotIsolated: "Questo computer esegue i run di altri membri solo dentro Docker: installa e avvia Docker",
  },
  merge: {
    authRequired: "Autenticazione richiesta",
    projectUnavailable: "Progetto non disponibile per verificare i permessi di merge",
    deliveryHeadsDiffer: "I piani associati alla cartella richiedono commit di consegna diversi.",
    commentTitle: "Unione:",
    mergedOnto: "Task mergiata su `{{target}}`.",
  },
  account: {
    columnActionConfirm: "{{name}}\n↓\n{{parent}}\n\nUnire e cancellare il branch della task?",
    columnActionConfirmKeep: "{{name}}\n↓\n{{parent}}\n\nUnire e conservare il branch del task?",
    columnActionConfirmTitle: "Eseguire l'azione della colonna?",
    columnActionMove: "Sposta",
  },
  diffStat: {
    files: "{{count}} file",
    additions: "{{count}} righe aggiunte",
    deletions: "{{count}} righe rimosse",
  },
};
