// Texts of prototype documents: refusals and failures of storing, loading and checking them.
export const it = {
  creativeTable: {
    prototype: {
      invalidDocument:
        "Il prototipo deve essere un HTML autonomo entro 5 MB, con script e stili inclusi e immagini incorporate.",
      runtimeFailed:
        "Il prototipo contiene errori JavaScript o non completa il caricamento. La versione precedente resta disponibile.",
      missingImage: "Il prototipo fa riferimento a un’immagine non generata.",
      uploadFailed: "Impossibile condividere il prototipo.",
      loadFailed: "Prototipo non accessibile. Riprova o verifica i tuoi permessi.",
      taskVersionRequired: "Scegli una versione per ogni prototipo collegato al task.",
    },
    text: {
      unableToPrepareTheImageForAgents: "Impossibile preparare l’immagine per gli agenti.",
    },
  },
};
