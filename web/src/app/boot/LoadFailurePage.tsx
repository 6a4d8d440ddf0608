// Shown when the local data cannot be opened, before any language or theme
// could be read, so its texts are fixed.
export function LoadFailurePage({ message }: { message: string }) {
  return (
    <main
      role="alert"
      className="mx-auto flex min-h-dvh max-w-md flex-col items-center justify-center gap-4 p-8 text-center"
    >
      <h1 className="text-2xl font-semibold">Impossibile aprire i dati locali</h1>
      <p className="text-sm text-muted-foreground">{message}</p>
      <button
        type="button"
        onClick={() => window.location.reload()}
        className="h-10 rounded-lg bg-primary px-5 text-sm font-medium text-primary-foreground hover:bg-primary/90"
      >
        Riprova
      </button>
    </main>
  );
}
