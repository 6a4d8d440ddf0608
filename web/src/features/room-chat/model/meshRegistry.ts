// One mesh per chat scope and presence session, shared by every component
// that shows that chat: each adds its targets, the mesh connects to their
// union, and the last one to leave disposes it.
import { acceptAgentMessage, chatScopeStore } from "./chatStore";
import { createRoomChatMesh, type MeshTarget, type PeerLike, type RoomChatMesh } from "./mesh";

export type SharedMeshSetup = {
  scope: string;
  userId: string;
  roomId: string;
  sessionId: string;
  createPeer: () => PeerLike;
  signal: (payload: Record<string, unknown>) => Promise<boolean>;
  subscribeSignals: (listener: (payload: Record<string, unknown>) => void) => () => void;
};

type Shared = {
  mesh: RoomChatMesh;
  consumers: Map<symbol, readonly MeshTarget[]>;
  unsubscribe: () => void;
  listeners: Set<() => void>;
};

const meshes = new Map<string, Shared>();

const keyOf = (target: MeshTarget) => (typeof target === "string" ? target : target.id);

function union(shared: Shared): MeshTarget[] {
  const byKey = new Map<string, MeshTarget>();
  for (const targets of shared.consumers.values()) for (const target of targets) byKey.set(keyOf(target), target);
  return [...byKey.values()];
}

export type MeshHandle = {
  mesh: RoomChatMesh;
  setTargets(targets: readonly MeshTarget[]): void;
  onChange(listener: () => void): () => void;
  release(): void;
};

export function acquireMesh(setup: SharedMeshSetup): MeshHandle {
  const key = `${setup.scope}|${setup.sessionId}`;
  let shared = meshes.get(key);
  if (!shared) {
    const store = chatScopeStore(setup.scope);
    const listeners = new Set<() => void>();
    const mesh = createRoomChatMesh({
      userId: setup.userId,
      roomId: setup.roomId,
      sessionId: setup.sessionId,
      createPeer: setup.createPeer,
      signal: setup.signal,
      receive: (senderId, message) =>
        store.add({
          id: message.id,
          senderId,
          text: message.text,
          at: Date.now(),
          ...(message.reaction ? { reaction: message.reaction } : {}),
        }),
      typing: (senderId, active) => store.setTyping(senderId, active ? Date.now() : 0),
      agentMessage: (senderId, message) => void acceptAgentMessage(store, senderId, message, Date.now()),
      changed: () => {
        for (const listener of listeners) listener();
      },
    });
    const created: Shared = {
      mesh,
      consumers: new Map(),
      listeners,
      unsubscribe: setup.subscribeSignals((payload) => mesh.signal(payload)),
    };
    meshes.set(key, created);
    shared = created;
  }
  const owner = shared;
  const id = Symbol("consumer");
  owner.consumers.set(id, []);
  return {
    mesh: owner.mesh,
    setTargets(targets) {
      owner.consumers.set(id, targets);
      owner.mesh.update(union(owner));
    },
    onChange(listener) {
      owner.listeners.add(listener);
      return () => owner.listeners.delete(listener);
    },
    release() {
      if (!owner.consumers.delete(id)) return;
      if (owner.consumers.size > 0) {
        owner.mesh.update(union(owner));
        return;
      }
      owner.unsubscribe();
      owner.mesh.dispose();
      meshes.delete(key);
    },
  };
}
