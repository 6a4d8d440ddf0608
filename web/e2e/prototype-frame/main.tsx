// A page that runs the prototype load check on a few documents and shows one
// prototype whose script tries to reach the page, for the end-to-end test.
import { loadPageTexts } from "@/platform/i18n/dictionaries";
import { useEffect, useState } from "react";
import { createRoot } from "react-dom/client";
import { checkPrototypeRuntime, PrototypeFrame } from "@/features/prototypes";

const page = (script: string) =>
  `<!doctype html><html><head></head><body><main>Prototipo</main><script>${script}</script></body></html>`;

const DOCUMENTS: Record<string, string> = {
  loads: page("document.querySelector('main').textContent = 'ok';"),
  throws: page("throw new Error('rotto');"),
  rejects: page("Promise.reject(new Error('rotto'));"),
};

// Everything a hostile prototype would try; it reports what it reached.
const PROBE = page(`
var reached = [];
try { reached.push("parent:" + parent.document.title); } catch (e) { reached.push("parent:blocked"); }
try { localStorage.setItem("k", "v"); reached.push("storage:open"); } catch (e) { reached.push("storage:blocked"); }
try { reached.push("cookie:" + document.cookie); } catch (e) { reached.push("cookie:blocked"); }
fetch("/__pi", { method: "POST", body: "{}" })
  .then(function () { reached.push("fetch:open"); }, function () { reached.push("fetch:blocked"); })
  .then(function () { parent.postMessage({ probe: reached }, "*"); });
`);

function PrototypePage() {
  const [checks, setChecks] = useState<Record<string, string>>({});
  const [probe, setProbe] = useState<string[] | null>(null);
  useEffect(() => {
    // The app loads the texts beyond its first view with the code that shows them: the checks' failures need them.
    void loadPageTexts("it").then(() => {
      for (const [name, html] of Object.entries(DOCUMENTS)) {
        checkPrototypeRuntime(html)
          .then(() => "ok")
          .catch((failure: unknown) => (failure instanceof Error ? failure.message : String(failure)))
          .then((outcome) => setChecks((current) => ({ ...current, [name]: outcome })));
      }
    });
    const onMessage = (event: MessageEvent) => {
      const data = event.data as { probe?: string[] } | null;
      if (Array.isArray(data?.probe)) setProbe(data.probe);
    };
    window.addEventListener("message", onMessage);
    return () => window.removeEventListener("message", onMessage);
  }, []);
  return (
    <main>
      <title>Pagina riservata</title>
      <pre data-testid="checks">{JSON.stringify(checks)}</pre>
      <pre data-testid="probe">{probe ? JSON.stringify(probe) : ""}</pre>
      <PrototypeFrame html={PROBE} title="Prototipo ostile" />
    </main>
  );
}

createRoot(document.getElementById("root")!).render(<PrototypePage />);
