import type { DependencyConflict } from "../api";

/** The instruction the resolving agent gets; it speaks the agents' working language. */
export function conflictResolutionInstruction(conflict: DependencyConflict): string {
  const verification = conflict.verificationError?.trim();
  return [
    "Risolvi i conflitti di integrazione prima di proseguire con la task. Il merge automatico iniziale è stato annullato; controlla lo stato attuale del worktree perché potrebbe contenere una risoluzione precedente da completare.",
    verification
      ? `La verifica indipendente dell’app ha rilevato questo errore: ${verification}. Correggi la causa prima di ripresentare la risoluzione.`
      : null,
    `Commit iniziale della task: ${conflict.originalHead}.`,
    `Integra nel branch corrente questi commit, nell’ordine indicato, con veri merge (senza squash o rebase): ${JSON.stringify(conflict.dependencies)}.`,
    `File in conflitto rilevati: ${JSON.stringify(conflict.files)}.`,
    "Leggi il diff e il contesto di entrambi i lavori. Mantieni tutte le funzionalità richieste: non scegliere globalmente ours/theirs e non eliminare codice solo per far passare il merge.",
    "Lavora esclusivamente nel worktree della task. Non modificare i branch sorgente, il padre o main; non fare push e non cambiare lo stato della task.",
    "Risolvi i conflitti, aggiungi test di regressione pertinenti ed esegui i controlli disponibili del progetto (tipi/build, lint e test). Correggi gli errori causati dall’integrazione.",
    "Concludi i merge con commit e lascia il worktree pulito, senza marker di conflitto. Non iniziare altre modifiche della task in questa fase.",
    "Riporta cosa hai preservato e i controlli eseguiti. L’app verificherà autonomamente la storia Git e rieseguirà i controlli: una dichiarazione di successo non sostituisce la verifica.",
  ]
    .filter((paragraph): paragraph is string => paragraph !== null)
    .join("\n\n");
}
