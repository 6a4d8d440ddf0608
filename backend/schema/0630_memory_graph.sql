-- The account's memory graph: every project, task, comment, message,
-- lesson, analysis, plan, person, agent, team, run and mission a member may
-- draw on is a node, their relations are edges. Nodes are read from their
-- own tables as the caller may see them; each source keeps a stable slot
-- number per account, so pages are delivered in ascending slot order and a
-- later read keeps the order of an earlier one.
--
-- office_memory_graph_revisions holds one counter per account that grows
-- with every change of a source table; the web UI subscribes to it and reads
-- the graph again. A follow-up page names the revision and the access
-- revision of its first page; when either has moved on meanwhile, the page
-- answers "not ready" and the reader starts over, so one read never mixes
-- two states of the graph.
--
-- Codes: MG001 Dati non validi: <argomento>.  MG002 Nodo non trovato.

create table public.office_memory_graph_revisions (
  account_id uuid primary key references public.accounts (id) on delete cascade,
  revision bigint not null default 1,
  updated_at timestamptz not null default now()
);
alter table public.office_memory_graph_revisions enable row level security;
revoke all on public.office_memory_graph_revisions from anon, authenticated;
grant select on public.office_memory_graph_revisions to authenticated;
grant all on public.office_memory_graph_revisions to service_role;
create policy office_memory_graph_revisions_read on public.office_memory_graph_revisions for select
  to authenticated using (private.is_account_member(account_id));
alter publication supabase_realtime add table public.office_memory_graph_revisions;

create table private.memory_slots (
  account_id uuid not null references public.accounts (id) on delete cascade,
  source_id text not null,
  slot bigint generated always as identity,
  primary key (account_id, source_id)
);

-- Any change of a source row moves its account's graph revision on.
create function private.memory_graph_touched() returns trigger
language plpgsql volatile security definer set search_path = ''
as $$
declare
  row_data jsonb := to_jsonb(coalesce(new, old));
  account uuid := (row_data ->> 'account_id')::uuid;
begin
  if account is null and row_data ? 'task_id' then
    account := (select t.account_id from public.tasks t where t.id = (row_data ->> 'task_id')::uuid);
  end if;
  if account is null and row_data ? 'project_id' then
    account := private.project_account((row_data ->> 'project_id')::uuid);
  end if;
  -- Rows removed with their account leave no revision behind.
  if account is not null and exists (select 1 from public.accounts where id = account) then
    insert into public.office_memory_graph_revisions as r (account_id) values (account)
    on conflict (account_id) do update set revision = r.revision + 1, updated_at = now();
  end if;
  return null;
end
$$;

do $$
declare
  table_name text;
begin
  foreach table_name in array array['projects', 'project_members', 'tasks', 'task_dependencies', 'task_assignees',
    'task_agent_assignees', 'task_comments', 'project_messages', 'project_lessons', 'project_analyses',
    'project_plans', 'account_members', 'agents', 'office_teams', 'office_team_members', 'task_executions',
    'office_brain_missions'] loop
    execute format('create trigger memory_graph_touched after insert or update or delete on public.%I '
                   'for each row execute function private.memory_graph_touched()', table_name);
  end loop;
end
$$;

insert into public.office_memory_graph_revisions (account_id) select id from public.accounts;

-- Every node of the account the caller may see, with its full record.
-- Project nodes and what hangs on them need access to the project; a
-- personal task and a mission are their owner's alone.
create function private.memory_nodes(p_account_id uuid)
returns table (id text, kind text, title text, content text, project_id uuid, href text, status text,
               updated_at timestamptz)
language sql stable security definer set search_path = ''
as $$
  with readable as (
    select p.* from public.projects p where p.account_id = p_account_id and private.can_read_project(p.id)
  ), visible_tasks as (
    select t.* from public.tasks t
    where t.account_id = p_account_id and t.archived_at is null
      and (case when t.work_context = 'personal' then t.user_id = auth.uid()
                else t.project_id in (select r.id from readable r) end)
  )
  select 'project:' || p.id, 'project', p.name, concat_ws(E'\n\n', p.description, p.context), p.id,
         '/projects/' || p.id, null, p.updated_at
  from readable p
  union all
  select 'task:' || t.id, case when t.classification = 'temporary' then 'temporary' else 'task' end, t.name,
         t.description, case when t.work_context = 'personal' then null else t.project_id end,
         '/projects/' || t.project_id || '/tasks/' || t.id, t.status, t.updated_at
  from visible_tasks t
  union all
  select 'comment:' || c.id, 'comment', left(regexp_replace(c.content, '\s+', ' ', 'g'), 120), c.content,
         c.project_id, '/projects/' || c.project_id || '/tasks/' || c.task_id, null, c.updated_at
  from public.task_comments c
  where c.deleted_at is null and c.task_id in (select t.id from visible_tasks t)
  union all
  select 'message:' || m.id, 'message', left(regexp_replace(m.content, '\s+', ' ', 'g'), 120), m.content,
         m.project_id, '/projects/' || m.project_id || '/chat', null, m.updated_at
  from public.project_messages m where m.project_id in (select r.id from readable r)
  union all
  select 'lesson:' || l.id, 'lesson', l.title, concat_ws(E'\n\n', l.situation, l.content), l.project_id,
         '/projects/' || l.project_id, l.status, l.updated_at
  from public.project_lessons l where l.project_id in (select r.id from readable r) and l.status <> 'rejected'
  union all
  select 'analysis:' || a.id, 'analysis', r.name, a.document::text, a.project_id,
         '/projects/' || a.project_id || '/analysis', null, a.updated_at
  from public.project_analyses a join readable r on r.id = a.project_id
  union all
  select 'plan:' || pl.id, 'plan', r.name || ' · v' || pl.version, pl.document::text, pl.project_id,
         '/projects/' || pl.project_id, pl.status, pl.updated_at
  from public.project_plans pl join readable r on r.id = pl.project_id
  union all
  select 'person:' || am.user_id, 'person', coalesce(nullif(btrim(pr.full_name), ''), pr.email, ''), null, null,
         null, null, am.created_at
  from public.account_members am join public.profiles pr on pr.id = am.user_id
  where am.account_id = p_account_id
  union all
  select 'agent:' || ag.id, 'agent', ag.name, ag.description, null, null, null, ag.updated_at
  from public.agents ag where ag.account_id = p_account_id
  union all
  select 'team:' || tm.id, 'team', tm.name, tm.description, null, null, null, tm.updated_at
  from public.office_teams tm where tm.account_id = p_account_id and tm.archived_at is null
  union all
  select 'execution:' || e.id, 'execution', t.name || ' · ' || e.operation, null, t.project_id,
         '/projects/' || t.project_id || '/tasks/' || t.id, e.status, e.updated_at
  from public.task_executions e join visible_tasks t on t.id = e.task_id
  union all
  select 'mission:' || mi.id, 'mission', left(mi.goal, 200), mi.goal, mi.project_id, null, null, mi.updated_at
  from public.office_brain_missions mi
  where mi.account_id = p_account_id and mi.user_id = auth.uid()
    and (mi.project_id is null or mi.project_id in (select r.id from readable r))
$$;

-- Every relation between two sources of the account; the caller's view of
-- them is the join with the nodes it sees.
create function private.memory_relations(p_account_id uuid)
returns table (source text, target text, relation text)
language sql stable security definer set search_path = ''
as $$
  select 'task:' || t.id, 'project:' || t.project_id, 'belongs_to'
  from public.tasks t where t.account_id = p_account_id
  union all
  select 'task:' || t.id, 'task:' || t.parent_task_id, 'part_of'
  from public.tasks t where t.account_id = p_account_id and t.parent_task_id is not null
  union all
  select 'task:' || d.task_id, 'task:' || d.depends_on_task_id, 'depends_on'
  from public.task_dependencies d join public.tasks t on t.id = d.task_id where t.account_id = p_account_id
  union all
  select 'person:' || a.user_id, 'task:' || a.task_id, 'assigned_to'
  from public.task_assignees a join public.tasks t on t.id = a.task_id where t.account_id = p_account_id
  union all
  select 'agent:' || a.agent_id, 'task:' || a.task_id, 'assigned_to'
  from public.task_agent_assignees a join public.tasks t on t.id = a.task_id where t.account_id = p_account_id
  union all
  select 'comment:' || c.id, 'task:' || c.task_id, 'replies_to'
  from public.task_comments c where c.account_id = p_account_id
  union all
  select 'comment:' || c.id, 'person:' || c.author_user_id, 'authored_by'
  from public.task_comments c where c.account_id = p_account_id and c.author_user_id is not null
  union all
  select 'message:' || m.id, 'project:' || m.project_id, 'belongs_to'
  from public.project_messages m join public.projects p on p.id = m.project_id where p.account_id = p_account_id
  union all
  select 'message:' || m.id, 'person:' || m.user_id, 'authored_by'
  from public.project_messages m join public.projects p on p.id = m.project_id
  where p.account_id = p_account_id and m.user_id is not null
  union all
  select 'lesson:' || l.id, 'project:' || l.project_id, 'part_of'
  from public.project_lessons l where l.account_id = p_account_id
  union all
  select 'lesson:' || l.id, 'task:' || l.source_task_id, 'learned_from'
  from public.project_lessons l where l.account_id = p_account_id and l.source_task_id is not null
  union all
  select 'analysis:' || a.id, 'project:' || a.project_id, 'part_of'
  from public.project_analyses a join public.projects p on p.id = a.project_id where p.account_id = p_account_id
  union all
  select 'plan:' || pl.id, 'project:' || pl.project_id, 'part_of'
  from public.project_plans pl join public.projects p on p.id = pl.project_id where p.account_id = p_account_id
  union all
  select 'person:' || pm.user_id, 'project:' || pm.project_id, 'member'
  from public.project_members pm join public.projects p on p.id = pm.project_id where p.account_id = p_account_id
  union all
  select 'person:' || tm.user_id, 'team:' || tm.team_id, 'member'
  from public.office_team_members tm where tm.account_id = p_account_id
  union all
  select 'execution:' || e.id, 'task:' || e.task_id, 'execution_of'
  from public.task_executions e join public.tasks t on t.id = e.task_id where t.account_id = p_account_id
  union all
  select 'mission:' || mi.id, 'project:' || mi.project_id, 'belongs_to'
  from public.office_brain_missions mi where mi.account_id = p_account_id and mi.project_id is not null
$$;

-- What decides what the caller sees: the role, the permissions and the
-- projects it reaches. Another value means another graph.
create function private.memory_access_revision(p_account_id uuid) returns text
language sql stable security definer set search_path = ''
as $$
  select md5(concat_ws('|', (select m.role || ':' || coalesce(m.permissions::text, '') from public.account_members m
                               where m.account_id = p_account_id and m.user_id = auth.uid()),
                       (select string_agg(p.id::text, ',' order by p.id) from public.projects p
                        where p.account_id = p_account_id and private.can_read_project(p.id)),
                       auth.uid()::text))
$$;

create function private.memory_revision(p_account_id uuid) returns text
language sql stable security definer set search_path = ''
as $$
  select coalesce((select revision from public.office_memory_graph_revisions where account_id = p_account_id), 0)::text
$$;

create function private.memory_bad_argument(p_name text) returns void
language plpgsql immutable
as $$
begin
  raise exception 'Dati non validi: %.', p_name using errcode = 'MG001';
end
$$;

-- One page of the graph. The first page (no p_phase) carries the first
-- nodes and the first edges; "nodes" pages carry the nodes after the slot
-- p_after, "edges" pages the edges after the tuple p_after [source slot,
-- target slot, relation]. Edges come in ascending (source slot, target
-- slot, relation), relations compared byte by byte.
create function public.office_memory_global_read(p_account_id uuid, p_kinds text[] default null,
  p_query text default null, p_focus text default null, p_ids text[] default null, p_revision text default null,
  p_access text default null, p_phase text default null, p_after jsonb default null)
returns jsonb
language plpgsql volatile security definer set search_path = ''
as $$
declare
  node_limit constant int := 8192;
  edge_limit constant int := 32768;
  revision text;
  access text;
  query text := nullif(btrim(coalesce(p_query, '')), '');
  after_slot bigint;
  after_source bigint;
  after_target bigint;
  after_relation text;
  node_page jsonb := '[]';
  edge_page jsonb := '[]';
  next_node bigint;
  next_edge jsonb;
  total bigint;
begin
  perform private.require_account_member(p_account_id);
  if p_phase is not null and p_phase not in ('nodes', 'edges') then
    perform private.memory_bad_argument('p_phase');
  end if;
  if length(query) > 300 then
    perform private.memory_bad_argument('p_query');
  end if;
  -- The revision is read before the nodes: a change committed in between
  -- shows as a newer revision on the next read.
  revision := private.memory_revision(p_account_id);
  access := private.memory_access_revision(p_account_id);
  if p_phase is not null and (p_revision is distinct from revision or p_access is distinct from access) then
    return jsonb_build_object('ready', false);
  end if;
  if p_phase = 'nodes' then
    if jsonb_typeof(p_after) <> 'number' then
      perform private.memory_bad_argument('p_after');
    end if;
    after_slot := (p_after #>> '{}')::bigint;
  elsif p_phase = 'edges' then
    if jsonb_typeof(p_after) <> 'array' or jsonb_array_length(p_after) <> 3 then
      perform private.memory_bad_argument('p_after');
    end if;
    after_source := (p_after ->> 0)::bigint;
    after_target := (p_after ->> 1)::bigint;
    after_relation := p_after ->> 2;
  end if;

  create temporary table if not exists memory_page_nodes (slot bigint primary key, id text unique, kind text,
    title text) on commit drop;
  create temporary table if not exists memory_page_edges (source bigint, target bigint, relation text)
    on commit drop;
  truncate memory_page_nodes, memory_page_edges;

  insert into private.memory_slots (account_id, source_id)
  select p_account_id, n.id from private.memory_nodes(p_account_id) n
  on conflict do nothing;

  insert into memory_page_nodes
  select s.slot, n.id, n.kind, n.title
  from private.memory_nodes(p_account_id) n
  join private.memory_slots s on s.account_id = p_account_id and s.source_id = n.id
  where (p_kinds is null or n.kind = any (p_kinds))
    and (p_ids is null or n.id = any (p_ids))
    and (query is null or n.id = query or strpos(lower(n.title), lower(query)) > 0);

  insert into memory_page_edges
  select distinct s.slot, t.slot, r.relation
  from private.memory_relations(p_account_id) r
  join memory_page_nodes s on s.id = r.source
  join memory_page_nodes t on t.id = r.target;

  if p_focus is not null then
    delete from memory_page_nodes n
    where n.id <> p_focus and not exists (
      select 1 from memory_page_edges e join memory_page_nodes f on f.id = p_focus
      where (e.source = f.slot and e.target = n.slot) or (e.target = f.slot and e.source = n.slot));
    delete from memory_page_edges e
    where not exists (select 1 from memory_page_nodes n where n.slot = e.source)
       or not exists (select 1 from memory_page_nodes n where n.slot = e.target);
  end if;

  select count(*) into total from memory_page_nodes;

  if p_phase is distinct from 'edges' then
    select coalesce(jsonb_agg(jsonb_build_array(slot, id, kind, title) order by slot), '[]'), max(slot)
      into node_page, next_node
    from (select * from memory_page_nodes where after_slot is null or slot > after_slot
          order by slot limit node_limit) page;
    if next_node is null or not exists (select 1 from memory_page_nodes where slot > next_node) then
      next_node := null;
    end if;
  end if;

  if p_phase is distinct from 'nodes' then
    select coalesce(jsonb_agg(jsonb_build_array(source, target, relation)
                              order by source, target, relation collate "C"), '[]')
      into edge_page
    from (select * from memory_page_edges
          where after_source is null
             or (source, target, relation collate "C") > (after_source, after_target, after_relation collate "C")
          order by source, target, relation collate "C" limit edge_limit) page;
    if jsonb_array_length(edge_page) = edge_limit then
      next_edge := edge_page -> (edge_limit - 1);
    end if;
  end if;

  return jsonb_build_object('ready', true, 'nodes', node_page, 'edges', edge_page, 'nextNode', next_node,
                            'nextEdge', next_edge, 'total', total, 'revision', revision, 'accessRevision', access);
end
$$;

-- One node with a window of 12,000 characters of its content.
create function public.office_memory_detail(p_account_id uuid, p_id text, p_offset integer default 0)
returns jsonb
language plpgsql stable security definer set search_path = ''
as $$
declare
  window_size constant int := 12000;
  node record;
  start_at int := coalesce(p_offset, 0);
begin
  perform private.require_account_member(p_account_id);
  if start_at < 0 then
    perform private.memory_bad_argument('p_offset');
  end if;
  select * into node from private.memory_nodes(p_account_id) n where n.id = p_id;
  if not found then
    raise exception 'Nodo non trovato.' using errcode = 'MG002';
  end if;
  return jsonb_build_object('id', node.id, 'kind', node.kind, 'title', node.title,
    'content', case when node.content is null then null else substr(node.content, start_at + 1, window_size) end,
    'projectId', node.project_id, 'href', node.href, 'updatedAt', node.updated_at, 'status', node.status,
    'nextOffset', case when length(node.content) > start_at + window_size then start_at + window_size end);
end
$$;

-- The memory the persona is using: the sources among the last 200 asked
-- for that the caller sees, their kinds, and the relations between them.
create function public.office_memory_activity(p_account_id uuid, p_ids text[]) returns jsonb
language plpgsql stable security definer set search_path = ''
as $$
declare
  wanted text[] := coalesce(p_ids[greatest(1, coalesce(array_length(p_ids, 1), 0) - 199):], '{}');
  sources jsonb;
begin
  perform private.require_account_member(p_account_id);
  select coalesce(jsonb_object_agg(n.id, n.kind), '{}') into sources
  from private.memory_nodes(p_account_id) n where n.id = any (wanted);
  return jsonb_build_object(
    'sourceIds', (select coalesce(jsonb_agg(w.id order by w.ord), '[]')
                  from unnest(wanted) with ordinality as w(id, ord) where sources ? w.id),
    'sourceKinds', sources,
    'edges', (select coalesce(jsonb_agg(jsonb_build_object('source', e.source, 'target', e.target,
                                                           'relation', e.relation, 'count', e.count)), '[]')
              from (select r.source, r.target, r.relation, count(*) as count
                    from private.memory_relations(p_account_id) r
                    where sources ? r.source and sources ? r.target
                    group by 1, 2, 3 order by 1, 2, 3 limit 1000) e));
end
$$;

revoke execute on function private.memory_graph_touched(), private.memory_nodes(uuid),
  private.memory_relations(uuid), private.memory_access_revision(uuid), private.memory_revision(uuid),
  private.memory_bad_argument(text) from public, anon;
select private.open_to_members(
  'office_memory_global_read(uuid, text[], text, text, text[], text, text, text, jsonb)',
  'office_memory_detail(uuid, text, integer)', 'office_memory_activity(uuid, text[])');
