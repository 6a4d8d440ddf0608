-- What the persona remembers: the facts an answer of an office job asks to
-- keep ("memories", at most 5, each about one source of the office) are
-- stored for the job's owner. They come back to the persona in the knowledge
-- of its later jobs and to the owner in the snapshot, with the sources they
-- are about, as the chat's notes show them. A fact kept again about the same
-- source is the same memory, remembered anew; the newest 200 of a person in
-- an account are kept.
--
-- Only sources the owner can read are remembered and shown: a memory whose
-- source the owner can no longer read is left out of the snapshot and the
-- knowledge.

create table public.office_brain_memories (
  id uuid primary key default gen_random_uuid(),
  account_id uuid not null references public.accounts (id) on delete cascade,
  user_id uuid not null references auth.users (id) on delete cascade,
  project_id uuid references public.projects (id) on delete cascade,
  source_id text not null check (source_id ~* '^[a-z_]+:[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$'),
  content text not null check (length(btrim(content)) between 1 and 2000),
  job_id uuid references public.office_brain_jobs (id) on delete set null,
  created_at timestamptz not null default now()
);
create unique index office_brain_memories_fact_idx
  on public.office_brain_memories (account_id, user_id, source_id, md5(content));
create index office_brain_memories_user_idx on public.office_brain_memories (account_id, user_id, created_at desc);

create function private.office_memory_limit() returns integer
language sql immutable
as $$ select 200 $$;

alter table public.office_brain_memories enable row level security;
revoke all on public.office_brain_memories from anon, authenticated;
grant all on public.office_brain_memories to service_role;
grant select on public.office_brain_memories to authenticated;
create policy office_brain_memories_own on public.office_brain_memories for select to authenticated
  using (private.is_own_persona_row(account_id, user_id));

-- The sources of the account among the ids given that the caller can read:
-- {id, kind, title, href, project_id}.
create function private.office_readable_sources(p_account_id uuid, p_ids text[])
returns table (id text, kind text, title text, href text, project_id uuid)
language sql stable security definer set search_path = ''
as $$
  select 'task:' || t.id, 'task', t.name, '/projects/' || t.project_id || '?task=' || t.id, t.project_id
  from public.tasks t
  where t.account_id = p_account_id and 'task:' || t.id = any (p_ids) and private.can_read_task(t.id)
  union all
  select 'project:' || p.id, 'project', p.name, '/projects/' || p.id || '/overview', p.id
  from public.projects p
  where p.account_id = p_account_id and 'project:' || p.id = any (p_ids) and private.can_read_project(p.id)
  union all
  select 'person:' || am.user_id, 'person', coalesce(nullif(btrim(pr.full_name), ''), pr.email), '/team', null
  from public.account_members am join public.profiles pr on pr.id = am.user_id
  where am.account_id = p_account_id and 'person:' || am.user_id = any (p_ids)
    and private.is_account_member(p_account_id)
  union all
  select 'message:' || m.id, 'message', left(regexp_replace(m.content, '\s+', ' ', 'g'), 120),
         '/projects/' || m.project_id || '/chat', m.project_id
  from public.project_messages m join public.projects p on p.id = m.project_id
  where p.account_id = p_account_id and 'message:' || m.id = any (p_ids) and private.can_read_project(p.id)
  union all
  select 'comment:' || c.id, 'comment', left(regexp_replace(c.content, '\s+', ' ', 'g'), 120),
         '/projects/' || c.project_id || '?task=' || c.task_id, c.project_id
  from public.task_comments c
  where c.account_id = p_account_id and 'comment:' || c.id = any (p_ids) and c.deleted_at is null
    and private.can_read_task(c.task_id)
$$;

-- The caller's memories of the account (of one project, when given) whose
-- sources the caller can read, newest first, with those sources.
create function private.office_memories_of(p_account_id uuid, p_project_id uuid, p_limit integer)
returns table (memory jsonb, source jsonb)
language sql stable security definer set search_path = ''
as $$
  with mine as (
    select m.* from public.office_brain_memories m
    where m.account_id = p_account_id and m.user_id = auth.uid()
  ), readable as (
    select * from private.office_readable_sources(p_account_id, array(select distinct source_id from mine))
  )
  select jsonb_build_object('id', m.id, 'sourceId', m.source_id, 'content', m.content,
           'projectId', coalesce(s.project_id, m.project_id), 'createdAt', m.created_at),
         jsonb_build_object('id', s.id, 'kind', s.kind, 'title', s.title, 'href', s.href)
  from mine m join readable s on s.id = m.source_id
  where p_project_id is null or coalesce(s.project_id, m.project_id) = p_project_id
  order by m.created_at desc, m.id
  limit p_limit
$$;

-- Keeps the memories of a settled job's answer whose sources its owner can read.
create function private.remember_office_answer(p_job public.office_brain_jobs, p_memories jsonb) returns void
language plpgsql volatile security definer set search_path = ''
as $$
begin
  insert into public.office_brain_memories as kept (account_id, user_id, project_id, source_id, content, job_id)
  select distinct on (s.id, btrim(e ->> 'content')) p_job.account_id, p_job.user_id,
         coalesce(s.project_id, p_job.project_id), s.id, btrim(e ->> 'content'), p_job.id
  from jsonb_array_elements(p_memories) e
  join private.office_readable_sources(p_job.account_id,
         array(select x ->> 'sourceId' from jsonb_array_elements(p_memories) x)) s on s.id = e ->> 'sourceId'
  on conflict (account_id, user_id, source_id, md5(content))
  do update set created_at = now(), job_id = excluded.job_id, project_id = excluded.project_id;
  delete from public.office_brain_memories m
  where m.account_id = p_job.account_id and m.user_id = p_job.user_id
    and m.id not in (select k.id from public.office_brain_memories k
                     where k.account_id = p_job.account_id and k.user_id = p_job.user_id
                     order by k.created_at desc, k.id limit private.office_memory_limit());
end
$$;

-- Complete: {accountId, jobId, leaseToken, answer (the agent's JSON text),
-- sourceHashes} -> {messageId}. The answer's shape is checked before
-- anything is stored; its memories are kept for the job's owner.
create or replace function public.office_ai_complete(p_body jsonb) returns jsonb
language plpgsql volatile security invoker set search_path = ''
as $$
declare
  job public.office_brain_jobs := private.require_office_job_lease(p_body);
  answer jsonb;
  content text;
  memories jsonb;
  message uuid;
begin
  begin
    answer := (p_body ->> 'answer')::jsonb;
  exception when others then
    raise exception using message = 'La risposta di Tobbin non è un JSON valido.', errcode = 'AG035';
  end;
  content := answer ->> 'answer';
  memories := coalesce(answer -> 'memories', '[]');
  if jsonb_typeof(answer) is distinct from 'object' or jsonb_typeof(answer -> 'answer') is distinct from 'string'
     or length(btrim(content)) not between 1 and 16000
     or jsonb_typeof(coalesce(answer -> 'sourceIds', '[]')) <> 'array'
     or jsonb_array_length(coalesce(answer -> 'sourceIds', '[]')) > 30
     or jsonb_typeof(coalesce(answer -> 'actions', '[]')) <> 'array'
     or jsonb_array_length(coalesce(answer -> 'actions', '[]')) > 5
     or exists (select 1 from jsonb_array_elements(coalesce(answer -> 'actions', '[]')) a
                where jsonb_typeof(a) <> 'object' or jsonb_typeof(a -> 'type') <> 'string')
     or jsonb_typeof(memories) <> 'array' or jsonb_array_length(memories) > 5
     or exists (select 1 from jsonb_array_elements(memories) m
                where jsonb_typeof(m) <> 'object' or jsonb_typeof(m -> 'sourceId') <> 'string'
                   or jsonb_typeof(m -> 'content') <> 'string'
                   or length(btrim(m ->> 'content')) not between 1 and 2000) then
    raise exception using message = 'La risposta di Tobbin non rispetta il formato richiesto.', errcode = 'AG035';
  end if;
  if p_body ? 'sourceHashes' and jsonb_typeof(p_body -> 'sourceHashes') <> 'object' then
    raise exception using message = 'Richiesta non valida: sourceHashes.', errcode = 'AG030';
  end if;
  message := private.settle_office_job(job, content,
    private.office_answer_citations(coalesce(answer -> 'sourceIds', '[]')),
    coalesce(answer -> 'actions', '[]'), p_body -> 'sourceHashes');
  perform private.remember_office_answer(job, memories);
  return jsonb_build_object('messageId', message);
end
$$;

-- Context: the knowledge of the job's scope, with the owner's memories of it
-- as the persona kept them.
alter function public.office_ai_context(jsonb) set schema private;
alter function private.office_ai_context(jsonb) rename to office_ai_context_without_memories;

create function public.office_ai_context(p_body jsonb) returns jsonb
language plpgsql volatile security invoker set search_path = ''
as $$
declare
  context jsonb := private.office_ai_context_without_memories(p_body);
  project uuid := nullif(context #>> '{knowledge,focusProjectId}', '')::uuid;
begin
  return jsonb_set(context, '{knowledge,memories}', (
    select coalesce(jsonb_agg(mem.memory - 'id' order by mem.memory ->> 'createdAt' desc), '[]')
    from private.office_memories_of((p_body ->> 'accountId')::uuid, project, 50) mem));
end
$$;

-- Snapshot: the persona's view of the account, with the caller's memories
-- and the sources they are about.
alter function public.office_brain_snapshot(uuid) set schema private;
alter function private.office_brain_snapshot(uuid) rename to office_brain_snapshot_without_memories;

create function public.office_brain_snapshot(p_account_id uuid) returns jsonb
language plpgsql stable security definer set search_path = ''
as $$
declare
  snapshot jsonb := private.office_brain_snapshot_without_memories(p_account_id);
begin
  return snapshot || (
    with mem as (select * from private.office_memories_of(p_account_id, null, 50))
    select jsonb_build_object(
      'memories', coalesce((select jsonb_agg(mem.memory order by mem.memory ->> 'createdAt' desc) from mem), '[]'),
      'sources', coalesce((select jsonb_agg(distinct mem.source) from mem), '[]')));
end
$$;

revoke execute on function private.office_memory_limit(), private.office_readable_sources(uuid, text[]),
  private.office_memories_of(uuid, uuid, integer), private.remember_office_answer(public.office_brain_jobs, jsonb),
  private.office_ai_context_without_memories(jsonb), private.office_brain_snapshot_without_memories(uuid)
  from public, anon;
grant execute on function private.office_memory_limit(), private.office_readable_sources(uuid, text[]),
  private.office_memories_of(uuid, uuid, integer), private.remember_office_answer(public.office_brain_jobs, jsonb),
  private.office_ai_context_without_memories(jsonb), private.office_brain_snapshot_without_memories(uuid)
  to authenticated, service_role;
revoke execute on function public.office_ai_context(jsonb), public.office_brain_snapshot(uuid) from public, anon;
grant execute on function public.office_ai_context(jsonb), public.office_brain_snapshot(uuid)
  to authenticated, service_role;
