-- The persona's memories are nodes of the account's memory graph (kind
-- "memory"), their owner's alone like a mission, each "remembered_from" the
-- source it is about; a memory kept or forgotten moves the graph on.

alter function private.memory_nodes(uuid) rename to memory_nodes_without_persona;
alter function private.memory_relations(uuid) rename to memory_relations_without_persona;

create function private.memory_nodes(p_account_id uuid)
returns table (id text, kind text, title text, content text, project_id uuid, href text, status text,
               updated_at timestamptz)
language sql stable security definer set search_path = ''
as $$
  select * from private.memory_nodes_without_persona(p_account_id)
  union all
  select 'memory:' || m.id, 'memory', left(regexp_replace(m.content, '\s+', ' ', 'g'), 120), m.content, m.project_id,
         null, null, m.created_at
  from public.office_brain_memories m
  where m.account_id = p_account_id and m.user_id = auth.uid()
    and (m.project_id is null or private.can_read_project(m.project_id))
$$;

create function private.memory_relations(p_account_id uuid)
returns table (source text, target text, relation text)
language sql stable security definer set search_path = ''
as $$
  select * from private.memory_relations_without_persona(p_account_id)
  union all
  select 'memory:' || m.id, m.source_id, 'remembered_from'
  from public.office_brain_memories m where m.account_id = p_account_id
$$;

create trigger memory_graph_touched after insert or update or delete on public.office_brain_memories
  for each row execute function private.memory_graph_touched();

revoke execute on function private.memory_nodes(uuid), private.memory_relations(uuid) from public, anon;
