// A page that reads a folder's git tree and working snapshot through the
// browser road ("/__pi"), for the end-to-end test; the folder comes from
// the address (?cwd=...).
import { loadPageTexts } from "@/platform/i18n/dictionaries";
import { useEffect, useState } from "react";
import { createRoot } from "react-dom/client";
import { gitSnapshot, loadGitTreeSnapshot, type GitSnapshot, type GitTreeSnapshot } from "@/features/git";

// The app loads the texts beyond its first view with the code that shows them; this page shows them at once.
await loadPageTexts("it");

type Read = { tree: GitTreeSnapshot; snapshot: GitSnapshot } | { failure: string } | null;

function GitRoadPage() {
  const [read, setRead] = useState<Read>(null);
  useEffect(() => {
    const cwd = new URLSearchParams(window.location.search).get("cwd") ?? "";
    Promise.all([loadGitTreeSnapshot(cwd, { fetchRemote: false }), gitSnapshot(cwd)])
      .then(([tree, snapshot]) => setRead({ tree, snapshot }))
      .catch((failure: unknown) => setRead({ failure: failure instanceof Error ? failure.message : String(failure) }));
  }, []);
  if (!read) return <p>…</p>;
  if ("failure" in read) return <p role="alert">{read.failure}</p>;
  return (
    <main>
      <pre data-testid="tree">{JSON.stringify(read.tree)}</pre>
      <pre data-testid="snapshot">{JSON.stringify(read.snapshot)}</pre>
    </main>
  );
}

createRoot(document.getElementById("root")!).render(<GitRoadPage />);
