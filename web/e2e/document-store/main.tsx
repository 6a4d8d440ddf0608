// The project documents' backend calls on a page of their own
// (?email=&password=): the test signs in through it and drives the calls
// from the browser with page.evaluate.
import { loadPageTexts } from "@/platform/i18n/dictionaries";
import {
  checkpointProjectDocument,
  loadDocumentDraft,
  loadDocumentRevisions,
  publishProjectDocument,
  serializeProjectDocument,
  sha256Hex,
} from "@/features/project-documents";
import { backendClient } from "@/platform/backend";
import { loadPersistentStore } from "@/platform/store/persistentStore";

// The app loads the texts beyond its first view with the code that shows them; this page shows them at once.
await loadPageTexts("it");

const query = new URLSearchParams(window.location.search);

const documents = {
  checkpointProjectDocument,
  loadDocumentDraft,
  loadDocumentRevisions,
  publishProjectDocument,
  serializeProjectDocument,
  sha256Hex,
  storage: backendClient.storage,
};
Object.assign(window, { documents });

void loadPersistentStore()
  .then(() =>
    backendClient.auth.signInWithPassword({ email: query.get("email") ?? "", password: query.get("password") ?? "" }),
  )
  .then(({ data, error }) => {
    document.getElementById("root")!.textContent = error ? `failed: ${error.message}` : `user:${data.user.id}`;
  });
