// A page that runs the prototype load check on a few documents, shows one
// prototype whose script tries to reach the page, and one toured over an
// analysis document, for the end-to-end test.
import { loadPageTexts } from "@/platform/i18n/dictionaries";
import { useEffect, useState } from "react";
import { createRoot } from "react-dom/client";
import { checkPrototypeRuntime, PrototypeFrame } from "@/features/prototypes";
import { PrototypeDocWizard } from "@/features/creative-table/prototype/PrototypeDocWizard";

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

// Two sections: the second sits in a closed tab that its tab button reveals.
const ANALYSIS = "# Faro\n\n## Mappa\n\nLe tappe.\n\n## Prenotazioni\n\nI posti.\n\n### Pagamento\n\nCon carta.\n";
const TOURED = `<!doctype html><html><head></head><body>
<nav><button data-doc-nav="doc-1">Mappa</button><button data-doc-nav="doc-2">Prenota</button></nav>
<section id="map" data-doc="doc-1" data-doc-why="La mappa mostra tutte le tappe insieme.">Mappa</section>
<section id="book" hidden><form data-doc="doc-2 doc-2.1" data-doc-why="Un solo modulo per posto e pagamento.">Prenota</form></section>
<script>
document.querySelector("[data-doc-nav='doc-2']").addEventListener("click", function () {
  document.getElementById("map").hidden = true;
  document.getElementById("book").hidden = false;
});
</script>
</body></html>`;

function PrototypePage() {
  const [texts, setTexts] = useState(false);
  const [checks, setChecks] = useState<Record<string, string>>({});
  const [probe, setProbe] = useState<string[] | null>(null);
  useEffect(() => {
    // The app loads the texts beyond its first view with the code that shows them: the checks' failures need them.
    void loadPageTexts("it").then(() => {
      setTexts(true);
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
      {texts ? (
        <div style={{ height: 500, display: "flex" }}>
          <PrototypeDocWizard html={TOURED} title="Prototipo guidato" documentSource={ANALYSIS} chat={null} />
        </div>
      ) : null}
    </main>
  );
}

createRoot(document.getElementById("root")!).render(<PrototypePage />);
