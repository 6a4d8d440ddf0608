-- The isolation sweep's machinery: it reads the catalogue for what the REST
-- interface serves (tables and views of the served schemas, procedures of
-- public executable by authenticated), the realtime topic patterns that
-- private channel policies accept, and the storage buckets, and probes each
-- as an outsider against a victim account's rows.
--
-- Included (\ir) by the sweep test inside its transaction: everything here is
-- rolled back with it.
--
-- Rows of the victim are told apart by position: sweep.before holds the ctids
-- of every row that existed before the victim's fixture was made, so every
-- other row (as the operator sees it) was made by that fixture.
create schema sweep;

create table sweep.before (rel regclass primary key, tids tid[] not null);
create table sweep.outsider_counts (rel regclass primary key, visible bigint);
-- ids that name the victim's things: its account, people and the id of every
-- row of its fixture, numbered in the order the fixture's rows point to them
create table sweep.victim_ids (id uuid, rel regclass, ord bigint not null, primary key (id, rel));
create table sweep.leaks (kind text, target text, detail text);
create table sweep.seed_failures (rel regclass primary key, error text);
create table sweep.counts (what text primary key, n int);
-- What the victim's own member could reach with the sweep's calls, joins and
-- uploads: a probe the owner cannot get past tests nothing of the outsider.
create table sweep.reach (kind text, target text, reached boolean not null, error text, primary key (kind, target));

-- Hints, filled by isolation_sweep_hints.sql (see the README beside the
-- sweep): values the generic rows take for columns whose checks they cannot
-- guess, values a procedure's probe passes for an argument, extra object
-- paths of a bucket, and what the sweep cannot reach with why.
create table sweep.column_values (rel regclass, column_name name, value text not null, primary key (rel, column_name));
create table sweep.argument_values (proc_name name, argument_name text, value text not null, primary key (proc_name, argument_name));
create table sweep.bucket_paths (bucket text, path text not null, primary key (bucket, path));
create table sweep.unreached (kind text check (kind in ('procedure', 'topic', 'bucket')), target text, why text not null,
                              primary key (kind, target));

-- What the REST interface serves: tables and views of the served schemas,
-- without the objects of extensions.
create function sweep.served_relations(p_schemas text[] default array['public']) returns setof regclass
language sql stable as $$
  select c.oid::regclass
  from pg_class c join pg_namespace n on n.oid = c.relnamespace
  where n.nspname = any(p_schemas) and c.relkind in ('r', 'p', 'v', 'm')
    and not exists (select 1 from pg_depend d where d.classid = 'pg_class'::regclass and d.objid = c.oid and d.deptype = 'e')
  order by c.oid::regclass::text
$$;

-- Tables whose rows the sweep seeds and probes.
create function sweep.swept_tables(p_schemas text[] default array['public']) returns setof regclass
language sql stable as $$
  select r from sweep.served_relations(p_schemas) r join pg_class c on c.oid = r where c.relkind in ('r', 'p')
$$;

-- The swept tables and the object rows of storage.
create function sweep.tracked_tables() returns setof regclass
language sql stable as $$ select sweep.swept_tables() union all select 'storage.objects'::regclass $$;

-- A count as the given user, null when the user may not read the relation at all.
-- A named test user, or the anonymous role for null.
create function sweep.act_as(p_user text) returns void
language plpgsql as $$
begin
  if p_user is null then
    perform set_config('request.jwt.claims', '{"role": "anon"}', true);
    perform set_config('role', 'anon', true);
  else
    perform tests.act_as(p_user);
  end if;
end
$$;

create function sweep.count_as(p_user text, p_rel regclass) returns bigint
language plpgsql as $$
declare
  n bigint;
  query text := format('select count(*) from %s', p_rel);
begin
  perform sweep.act_as(p_user);
  execute query into n;
  perform tests.act_as_operator();
  return n;
exception when insufficient_privilege then
  return null;
end
$$;

-- Before the victim exists: what the outsider sees and which rows are there.
create function sweep.record_before(p_outsider text) returns void
language plpgsql as $$
declare
  rel regclass;
  tids tid[];
begin
  for rel in select sweep.tracked_tables() loop
    execute format('select coalesce(array_agg(ctid), ''{}'') from %s', rel) into tids;
    insert into sweep.before values (rel, tids);
  end loop;
  insert into sweep.outsider_counts
  select r, sweep.count_as(p_outsider, r) from sweep.served_relations() r;
end
$$;

create function sweep.before_tids(p_rel regclass) returns text
language sql stable as $$ select coalesce((select quote_literal(tids::text) from sweep.before where rel = p_rel), '''{}''') || '::tid[]' $$;

-- The condition that picks the victim's rows of a table.
create function sweep.victim_rows(p_rel regclass, p_alias text default 't') returns text
language sql stable as $$ select format('not %I.ctid = any(%s)', p_alias, sweep.before_tids(p_rel)) $$;

create function sweep.victim_count(p_rel regclass) returns bigint
language plpgsql as $$
declare
  n bigint;
begin
  execute format('select count(*) from %s t where %s', p_rel, sweep.victim_rows(p_rel)) into n;
  return n;
end
$$;

-- Values the fixture tries for a text or a number column, in turn, until
-- the column's own checks accept one.
create function sweep.text_candidates() returns text[]
language sql immutable as $$ select array['sweep-secret', '#5a5a5a', 'https://sweep-secret.test/', 'sweep-secret@test.local'] $$;
create function sweep.number_candidates() returns text[]
language sql immutable as $$ select array['1', '0', '200', '1000'] $$;

-- A literal of the column's type: for text, the first word of a check's
-- list on that column alone (a list of states), else the candidate given;
-- else a plain value by type category.
create function sweep.plain_value(p_rel regclass, p_column name, p_type oid, p_candidate int) returns text
language plpgsql stable as $$
declare
  listed text;
  category char;
  type_name text := format_type(p_type, null);
begin
  select typcategory into category from pg_type where oid = p_type;
  if category = 'S' then
    select (regexp_match(pg_get_constraintdef(k.oid), '= ANY \(ARRAY\[''([^'']*)''::'))[1] into listed
    from pg_constraint k join pg_attribute a on a.attrelid = k.conrelid and a.attnum = any(k.conkey)
    where k.conrelid = p_rel and k.contype = 'c' and a.attname = p_column and cardinality(k.conkey) = 1
    limit 1;
    return quote_literal(coalesce(listed, (sweep.text_candidates())[p_candidate])) || '::' || type_name;
  end if;
  if exists (select 1 from pg_enum where enumtypid = p_type) then
    return quote_literal((select enumlabel from pg_enum where enumtypid = p_type order by enumsortorder limit 1)) || '::' || type_name;
  end if;
  return case
    when p_type = 'uuid'::regtype then 'gen_random_uuid()'
    when p_type in ('json'::regtype, 'jsonb'::regtype) then '''{}''::' || type_name
    when category = 'N' then (sweep.number_candidates())[p_candidate] || '::' || type_name
    when category = 'B' then 'false'
    when category = 'D' then 'now()::' || type_name
    when category = 'T' then '''1 hour''::interval'
    when category = 'A' then '''{}''::' || type_name
    when category = 'I' then '''127.0.0.1''::' || type_name
    else 'null::' || type_name
  end;
end
$$;

-- One row for a table without victim rows yet: every foreign key pointing
-- at the victim's rows (another row for a second key to the same table) and
-- the columns a row needs filled with plain values. People columns take the
-- victim's people in turn, so that "sender <> recipient" holds. A check that
-- refuses a text column moves that column to its next candidate; one over
-- several columns fills the optional columns too. Returns null, or why no
-- row could be made.
create function sweep.seed_row(p_rel regclass, p_people uuid[]) returns text
language plpgsql as $$
declare
  columns text[];
  vals text[];
  fk record;
  col record;
  picked jsonb;
  person int;
  picks jsonb;
  i int;
  attempt int;
  candidate jsonb := '{}';
  fill_optional boolean := false;
  failed_check name;
  failure text;
begin
  for attempt in 1 .. 12 loop
    select coalesce(array_agg(column_name::text order by column_name), '{}'), coalesce(array_agg(value order by column_name), '{}')
      into columns, vals
    from sweep.column_values where rel = p_rel;
    person := 0;
    picks := '{}';
    for fk in
      select k.conkey, k.confkey, k.confrelid::regclass as target, bool_and(a.attnotnull) as required
      from pg_constraint k join pg_attribute a on a.attrelid = k.conrelid and a.attnum = any(k.conkey)
      where k.conrelid = p_rel and k.contype = 'f'
      group by k.oid, k.conkey, k.confkey, k.confrelid
      order by k.oid
    loop
      continue when fk.target = p_rel and not fk.required;
      continue when exists (select 1 from pg_attribute where attrelid = p_rel and attnum = any(fk.conkey) and attname = any(columns));
      if fk.target = 'auth.users'::regclass then
        columns := columns || (select attname::text from pg_attribute where attrelid = p_rel and attnum = fk.conkey[1]);
        vals := vals || (quote_literal(p_people[1 + person % cardinality(p_people)]) || '::uuid');
        person := person + 1;
        continue;
      end if;
      -- a victim row of the target, else any row of it (a shared catalogue)
      execute format('select to_jsonb(t) from %s t order by (%s) desc, ctid offset %s limit 1', fk.target,
                     sweep.victim_rows(fk.target), coalesce((picks ->> fk.target::text)::int, 0))
        into picked;
      if picked is null then
        execute format('select to_jsonb(t) from %s t order by (%s) desc, ctid limit 1', fk.target, sweep.victim_rows(fk.target))
          into picked;
      end if;
      if picked is null then
        return format('no row of %s to point to', fk.target);
      end if;
      picks := picks || jsonb_build_object(fk.target::text, coalesce((picks ->> fk.target::text)::int, 0) + 1);
      for i in 1 .. cardinality(fk.conkey) loop
        columns := columns || (select attname::text from pg_attribute where attrelid = p_rel and attnum = fk.conkey[i]);
        vals := vals || format('%L::%s', picked ->> (select attname from pg_attribute where attrelid = fk.target and attnum = fk.confkey[i])::text,
                               (select format_type(atttypid, null) from pg_attribute where attrelid = p_rel and attnum = fk.conkey[i]));
      end loop;
    end loop;
    for col in
      select a.attname, a.atttypid from pg_attribute a
      where a.attrelid = p_rel and a.attnum > 0 and not a.attisdropped and a.attgenerated = '' and a.attidentity = ''
        and not (a.attname = any(columns)) and not a.atthasdef and (a.attnotnull or fill_optional)
      order by a.attnum
    loop
      columns := columns || col.attname::text;
      vals := vals || sweep.plain_value(p_rel, col.attname, col.atttypid, coalesce((candidate ->> col.attname)::int, 1));
    end loop;
    begin
      execute format('insert into %s (%s) values (%s)', p_rel,
                     (select string_agg(quote_ident(c), ', ') from unnest(columns) c), array_to_string(vals, ', '));
      return null;
    exception when check_violation then
      failure := sqlerrm;
      get stacked diagnostics failed_check = constraint_name;
    when others then
      return sqlerrm;
    end;
    select a.attname into col
    from pg_constraint k join pg_attribute a on a.attrelid = k.conrelid and a.attnum = k.conkey[1]
    where k.conrelid = p_rel and k.conname = failed_check and cardinality(k.conkey) = 1;
    if found and coalesce((candidate ->> col.attname)::int, 1) < cardinality(sweep.text_candidates()) then
      candidate := candidate || jsonb_build_object(col.attname, coalesce((candidate ->> col.attname)::int, 1) + 1);
    elsif not found and not fill_optional then
      fill_optional := true;
    else
      return failure;
    end if;
  end loop;
  return failure;
end
$$;

-- Every swept table without a row of the victim gets one, in passes until
-- no more can be made (a row may need another table's row first). What
-- could not be seeded is kept in sweep.seed_failures.
create function sweep.seed_remaining(p_people uuid[]) returns void
language plpgsql as $$
declare
  rel regclass;
  failure text;
  progress boolean := true;
begin
  perform set_config('request.jwt.claims', jsonb_build_object('sub', p_people[1], 'role', 'authenticated')::text, true);
  while progress loop
    progress := false;
    delete from sweep.seed_failures;
    for rel in select sweep.swept_tables() loop
      continue when sweep.victim_count(rel) > 0;
      failure := sweep.seed_row(rel, p_people);
      if failure is null then
        progress := true;
      else
        insert into sweep.seed_failures values (rel, failure);
      end if;
    end loop;
  end loop;
  perform set_config('request.jwt.claims', '', true);
end
$$;

-- The victim's ids: its people, and the id of every row of its fixture.
create function sweep.record_victim_ids(p_people uuid[]) returns void
language plpgsql as $$
declare
  rel regclass;
  key name;
begin
  insert into sweep.victim_ids select person, 'auth.users', ord from unnest(p_people) with ordinality as p(person, ord)
  on conflict do nothing;
  for rel in select sweep.tracked_tables() loop
    select a.attname into key
    from pg_index i join pg_attribute a on a.attrelid = i.indrelid and a.attnum = i.indkey[0]
    where i.indrelid = rel and i.indisprimary and i.indnkeyatts = 1 and a.atttypid = 'uuid'::regtype;
    continue when key is null;
    execute format('insert into sweep.victim_ids select t.%I, %L, row_number() over (order by t.ctid) from %s t where %s on conflict do nothing',
                   key, rel, rel, sweep.victim_rows(rel));
  end loop;
end
$$;

create function sweep.leak(p_kind text, p_target text, p_detail text) returns void
language sql as $$ insert into sweep.leaks values (p_kind, p_target, p_detail) $$;

-- Runs p_sql as p_user and rolls it back; returns the rows it touched, or
-- the error it raised as 'error <sqlstate>: <message>'.
create function sweep.try_as(p_user text, p_sql text) returns text
language plpgsql as $$
declare
  touched bigint;
begin
  begin
    perform sweep.act_as(p_user);
    execute p_sql;
    get diagnostics touched = row_count;
    raise exception using errcode = 'SW001', message = touched::text;
  exception when sqlstate 'SW001' then
    return sqlerrm;
  end;
exception when others then
  return format('error %s: %s', sqlstate, sqlerrm);
end
$$;

-- The columns of a table a role may write, without generated ones.
create function sweep.writable_columns(p_rel regclass, p_privilege text) returns name[]
language sql stable as $$
  select coalesce(array_agg(a.attname order by a.attnum), '{}')
  from pg_attribute a
  where a.attrelid = p_rel and a.attnum > 0 and not a.attisdropped and a.attgenerated = '' and a.attidentity <> 'a'
    and has_column_privilege('authenticated', p_rel, a.attname, p_privilege)
$$;

-- Whether the victim's member got past a probe; an overloaded procedure is
-- reached when all its forms are.
create function sweep.record_reach(p_kind text, p_target text, p_reached boolean, p_error text default null) returns void
language sql as $$
  insert into sweep.reach values (p_kind, p_target, p_reached, case when not p_reached then p_error end)
  on conflict (kind, target) do update
    set reached = sweep.reach.reached and excluded.reached, error = coalesce(sweep.reach.error, excluded.error)
$$;

-- Reads, inserts, updates and deletes of the victim's rows by the outsider.
-- An insert that gets past the row policies and fails only on a constraint
-- counts as a leak too: other values would have gone in.
create function sweep.check_tables(p_outsider text, p_global text[]) returns int
language plpgsql as $$
declare
  relation regclass;
  seen bigint;
  outcome text;
  victim jsonb;
  columns name[];
  swept int := 0;
begin
  for relation in select sweep.served_relations() loop
    swept := swept + 1;
    continue when relation::text = any(p_global);
    seen := sweep.count_as(p_outsider, relation) - coalesce((select o.visible from sweep.outsider_counts o where o.rel = relation), 0);
    if seen > 0 then
      perform sweep.leak('read', relation::text, seen || ' of the victim''s rows visible');
    end if;
  end loop;
  for relation in select sweep.swept_tables() loop
    continue when relation::text = any(p_global);
    if has_table_privilege('authenticated', relation, 'truncate') then
      perform sweep.leak('truncate', relation::text, 'authenticated may truncate it (row policies do not apply)');
    end if;
    execute format('select to_jsonb(t) from %s t where %s limit 1', relation, sweep.victim_rows(relation)) into victim;
    continue when victim is null;
    columns := sweep.writable_columns(relation, 'insert');
    if cardinality(columns) > 0 then
      if victim ? 'id' and victim ->> 'id' ~ '^[0-9a-f-]{36}$' then
        victim := victim || jsonb_build_object('id', gen_random_uuid());
      end if;
      outcome := sweep.try_as(p_outsider, format('insert into %s (%s) select %s from jsonb_populate_record(null::%s, %L)',
        relation, (select string_agg(quote_ident(c), ', ') from unnest(columns) c),
        (select string_agg(quote_ident(c), ', ') from unnest(columns) c), relation, victim));
      if outcome !~ '^error' or outcome ~ '^error 23' then
        perform sweep.leak('insert', relation::text, outcome);
      end if;
    end if;
    columns := sweep.writable_columns(relation, 'update');
    if cardinality(columns) > 0 then
      outcome := sweep.try_as(p_outsider, format('update %s t set %I = t.%I where %s', relation, columns[1], columns[1], sweep.victim_rows(relation)));
      if outcome !~ '^(0|error)' then
        perform sweep.leak('update', relation::text, outcome || ' victim rows updated');
      end if;
    end if;
    if has_table_privilege('authenticated', relation, 'delete') then
      outcome := sweep.try_as(p_outsider, format('delete from %s t where %s', relation, sweep.victim_rows(relation)));
      if outcome !~ '^(0|error)' then
        perform sweep.leak('delete', relation::text, outcome || ' victim rows deleted');
      end if;
    end if;
  end loop;
  return swept;
end
$$;

-- Every row after the fixture; what a probe's rollback must leave as it was.
create table sweep.after (rel regclass primary key, tids tid[] not null);

create function sweep.record_after() returns void
language plpgsql as $$
declare
  rel regclass;
  tids tid[];
begin
  for rel in select sweep.tracked_tables() loop
    execute format('select coalesce(array_agg(ctid), ''{}'') from %s', rel) into tids;
    insert into sweep.after values (rel, tids);
  end loop;
end
$$;

create function sweep.names_victim(p_value text, p_known uuid[] default '{}') returns boolean
language sql stable as $$
  select p_value like '%sweep-secret%' or exists (
    select 1 from regexp_matches(p_value, '[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}', 'g') m
    where m[1]::uuid in (select id from sweep.victim_ids) and not m[1]::uuid = any(p_known))
$$;

-- One query naming the tables whose victim rows a probe changed or deleted,
-- or where it added a row naming the victim.
create function sweep.damage_query() returns text
language sql stable as $$
  select 'select string_agg(r, '', '') from (' || string_agg(format(
    'select %L as r where (select count(*) from %s t where t.ctid = any(%L::tid[]) and %s) <> %s'
    ' or exists (select 1 from %s t where not t.ctid = any(%L::tid[]) and sweep.names_victim(to_jsonb(t)::text))',
    a.rel, a.rel, a.tids, sweep.victim_rows(a.rel), sweep.victim_count(a.rel), a.rel, a.tids), ' union all ') || ') d'
  from sweep.after a
$$;

create function sweep.victim_id(p_rel regclass) returns uuid
language sql stable as $$ select id from sweep.victim_ids where rel = p_rel order by ord, id limit 1 $$;

-- The victim's id a parameter most likely asks for, by its name:
-- p_task_id -> a task, p_callee_id -> a person, else the table named
-- after it (of those, the one sharing most words with the procedure's name:
-- office_enter_room's p_room_id is an office room, not a call room), else
-- the account.
create function sweep.id_for(p_name text, p_proc name default '') returns uuid
language plpgsql stable as $$
declare
  stem text := regexp_replace(regexp_replace(lower(coalesce(p_name, '')), '^(p_|in_|_)', ''), '_?ids?$', '');
  found uuid;
begin
  if stem ~ '(^|_)account$' or stem = '' then
    return sweep.victim_id('public.accounts');
  end if;
  if stem ~ '(^|_)(user|member|recipient|callee|caller|assignee|owner|invitee|actor|sender|author|reviewer|approver|person|profile|target_user|mentioned|viewer|participant|creator|requester)$' then
    return sweep.victim_id('auth.users');
  end if;
  select sweep.victim_id(c.oid::regclass) into found
  from pg_class c
  where c.relnamespace = 'public'::regnamespace and c.relkind in ('r', 'p')
    and c.relname ~ ('(^|_)' || stem || '(s|es)?$') and sweep.victim_id(c.oid::regclass) is not null
  order by c.relname = stem || 's' desc,
           (select count(*) from unnest(string_to_array(c.relname, '_')) w where p_proc ~ ('(^|_)' || rtrim(w, 's') || 's?(_|$)')) desc,
           length(c.relname), c.relname
  limit 1;
  return coalesce(found, sweep.victim_id('public.accounts'));
end
$$;

-- The body of a procedure and of the functions it calls by schema-qualified
-- name: where its arguments are checked.
create function sweep.checking_source(p_proc oid) returns text
language sql stable as $$
  select f.prosrc || ' ' || coalesce((
    select string_agg(c.prosrc, ' ')
    from regexp_matches(f.prosrc, '([a-z_][a-z0-9_]*)\.([a-z_][a-z0-9_]*)\(', 'g') m
    join pg_namespace n on n.nspname = m[1]
    join pg_proc c on c.pronamespace = n.oid and c.proname = m[2] and c.prolang <> 13), '')
  from pg_proc f where f.oid = p_proc
$$;

-- The first literal the checks compare a text argument with
-- ("p_action not in ('accept', 'reject')", "p_kind = 'room'"), if any.
create function sweep.listed_literal(p_proc oid, p_name text) returns text
language sql stable as $$
  select (regexp_match(sweep.checking_source(p_proc),
          '\m' || p_name || '\M\s*(?:(?:not\s+)?in\s*\(\s*|=\s*|<>\s*)''([^'']*)''', 'i'))[1]
$$;

-- Whether the checks take a json argument for an array.
create function sweep.takes_array(p_proc oid, p_name text) returns boolean
language sql stable as $$
  select sweep.checking_source(p_proc) ~* ('jsonb?_array_(length|elements)\(\s*' || p_name || '\M'
           || '|jsonb?_typeof\(\s*' || p_name || '\s*\)\s*(<>|=|is distinct from|is not distinct from)\s*''array''')
$$;

-- A literal for one argument of a probe: the hint for it, else one by its
-- name and type.
create function sweep.argument(p_proc oid, p_name text, p_type oid) returns text
language plpgsql stable as $$
declare
  category char;
  hint text;
  listed text;
  called name := (select proname from pg_proc where oid = p_proc);
  type_name text := format_type(p_type, null);
begin
  -- a hint is worked out here, as the operator, and passed as its value
  select value into hint from sweep.argument_values where proc_name = called and argument_name = p_name;
  if found then
    execute format('select quote_nullable((%s)::%s)', hint, type_name) into listed;
    return listed || '::' || type_name;
  end if;
  if p_type = 'uuid'::regtype then
    return quote_literal(sweep.id_for(p_name, called)) || '::uuid';
  end if;
  if p_type = 'uuid[]'::regtype then
    return format('array[%L]::uuid[]', sweep.id_for(p_name, called));
  end if;
  if exists (select 1 from pg_enum where enumtypid = p_type) then
    return quote_literal((select enumlabel from pg_enum where enumtypid = p_type order by enumsortorder limit 1)) || '::' || type_name;
  end if;
  select typcategory into category from pg_type where oid = p_type;
  if category = 'S' then
    listed := sweep.listed_literal(p_proc, p_name);
    return quote_literal(coalesce(listed, 'probe')) || '::' || type_name;
  end if;
  return case
    when p_type in ('json'::regtype, 'jsonb'::regtype) and sweep.takes_array(p_proc, p_name) then '''[]''::' || type_name
    when p_type in ('json'::regtype, 'jsonb'::regtype) then '''{}''::' || type_name
    when category = 'N' then '1::' || type_name
    when category = 'B' then 'true'
    when category = 'D' then 'now()::' || type_name
    when category = 'T' then '''1 hour''::interval'
    when category = 'A' then '''{}''::' || type_name
    else 'null::' || type_name
  end;
end
$$;

-- The procedures authenticated may call, with the statement that calls each
-- with the victim's ids, and those ids.
create function sweep.procedure_probes() returns table (proc regprocedure, statement text, ids uuid[])
language plpgsql as $$
declare
  p record;
  names text[];
  args text[];
  i int;
  call text;
begin
  for p in
    select f.oid, f.proname, f.prokind, f.prorettype, f.proretset, f.provariadic, array(select unnest(f.proargtypes)) as types,
           f.proargnames, f.proargmodes, f.pronargs
    from pg_proc f
    where f.pronamespace = 'public'::regnamespace and f.prokind in ('f', 'p')
      and has_function_privilege('authenticated', f.oid, 'execute')
      and f.prorettype not in ('trigger'::regtype, 'event_trigger'::regtype)
      and not exists (select 1 from pg_depend d where d.classid = 'pg_proc'::regclass and d.objid = f.oid and d.deptype = 'e')
    order by f.oid::regprocedure::text
  loop
    names := case when p.proargmodes is null then p.proargnames
                  else array(select n from unnest(p.proargnames, p.proargmodes) as x(n, m) where m in ('i', 'b', 'v')) end;
    args := '{}';
    for i in 1 .. p.pronargs loop
      args := args || ((case when i = p.pronargs and p.provariadic <> 0 then 'variadic ' else '' end)
                       || sweep.argument(p.oid, names[i], p.types[i]));
    end loop;
    call := format('%I(%s)', p.proname, array_to_string(args, ', '));
    proc := p.oid;
    statement := case
      when p.prokind = 'p' then 'call ' || call
      when p.prorettype = 'void'::regtype then 'select ' || call || '::text'
      when p.prorettype = 'record'::regtype then 'select (' || call || ')::text'
      else format('select coalesce(jsonb_agg(to_jsonb(r))::text, '''') from %s r', call) end;
    ids := array(select sweep.id_for(n, p.proname) from unnest(names, p.types) as x(n, t) where t in ('uuid'::regtype, 'uuid[]'::regtype));
    return next;
  end loop;
end
$$;

-- Calls every procedure as the outsider with the victim's ids: it must
-- refuse, or answer naming nothing of the victim and change none of its rows.
-- Returns the number swept and how many the victim's own member may call
-- with the same arguments (the probes' reach).
create function sweep.check_procedures(p_outsider text, p_member text, p_allowed text[])
returns table (swept int, accepted_for_member int)
language plpgsql as $$
declare
  probe record;
  damage text := sweep.damage_query();
  answer text;
  damaged text;
begin
  swept := 0;
  accepted_for_member := 0;
  perform set_config('lock_timeout', '2s', true);
  for probe in select * from sweep.procedure_probes() loop
    swept := swept + 1;
    continue when probe.proc::text = any(p_allowed);
    begin
      perform sweep.act_as(p_outsider);
      execute probe.statement into answer;
      perform tests.act_as_operator();
      execute damage into damaged;
      raise exception using errcode = 'SW002', message = jsonb_build_object('answer', answer, 'damaged', damaged)::text;
    exception
      when sqlstate 'SW002' then
        answer := sqlerrm::jsonb ->> 'answer';
        damaged := sqlerrm::jsonb ->> 'damaged';
        if damaged is not null then
          perform sweep.leak('procedure', probe.proc::text, 'changed the victim''s rows in ' || damaged);
        end if;
        if answer is not null and sweep.names_victim(answer, probe.ids) then
          perform sweep.leak('procedure', probe.proc::text, 'answered with the victim''s data: ' || left(answer, 200));
        end if;
      when others then
        null;
    end;
    answer := sweep.try_as(p_member, probe.statement);
    if answer !~ '^error' then
      accepted_for_member := accepted_for_member + 1;
    end if;
    perform sweep.record_reach('procedure', (select proname from pg_proc where oid = probe.proc), answer !~ '^error',
                               probe.proc::text || ': ' || answer);
  end loop;
  return next;
end
$$;

-- The topic prefixes each private channel policy accepts: the quoted
-- "^prefix:" or "prefix:%" patterns in the policies on realtime.messages and
-- in the functions they call. A policy without one is one the sweep cannot
-- join: sweep.policies_without_prefix() names it, and the sweep fails.
create function sweep.policy_topic_prefixes() returns table (policy name, prefix text)
language sql stable as $$
  with policy_text as (
    select polname, coalesce(pg_get_expr(polqual, polrelid), '') || ' ' || coalesce(pg_get_expr(polwithcheck, polrelid), '') as body
    from pg_policy where polrelid = 'realtime.messages'::regclass
  ), called as (
    select t.polname, f.prosrc as body
    from policy_text t
    cross join lateral regexp_matches(t.body, '([a-z_][a-z0-9_]*)\.([a-z_][a-z0-9_]*)\(', 'g') m
    join pg_proc f on f.proname = m[2] and f.pronamespace = m[1]::regnamespace
  ), bodies as (select polname, body from policy_text union all select polname, body from called)
  select distinct polname, coalesce(m[1], m[2])
  from bodies cross join lateral regexp_matches(body, '''\^([A-Za-z0-9_.-]+):|''([A-Za-z0-9_.-]+):%''', 'g') m
$$;

create function sweep.topic_prefixes() returns setof text
language sql stable as $$ select distinct prefix from sweep.policy_topic_prefixes() order by 1 $$;

create function sweep.policies_without_prefix() returns setof name
language sql stable as $$
  select polname from pg_policy where polrelid = 'realtime.messages'::regclass
  except select policy from sweep.policy_topic_prefixes()
  order by 1
$$;

-- Ids a topic or a storage path is keyed by: the account, the people and up
-- to three rows of every table other tables point to.
create function sweep.key_ids() returns setof uuid
language sql stable as $$
  select id from (
    select v.id, v.rel, row_number() over (partition by v.rel order by v.ord, v.id) as nth
    from sweep.victim_ids v
    where v.rel in ('public.accounts'::regclass, 'auth.users'::regclass)
       or exists (select 1 from pg_constraint k where k.contype = 'f' and k.confrelid = v.rel)
  ) k where nth <= 3
$$;

-- Every topic prefix joined and written with each of the victim's ids: the
-- outsider (and the anonymous role) never, the victim's member at least
-- once (else the prefix is reported as not reached by the fixture).
create function sweep.check_topics(p_outsider text, p_members text[])
returns table (swept int, reached int)
language plpgsql as $$
declare
  prefix text;
  key uuid;
  topic text;
  joined boolean;
begin
  swept := 0;
  reached := 0;
  for prefix in select sweep.topic_prefixes() loop
    swept := swept + 1;
    joined := false;
    for key in select sweep.key_ids() loop
      topic := prefix || ':' || key;
      if tests.may_join_channel(p_outsider, topic) or tests.may_write_channel(p_outsider, topic) then
        perform sweep.leak('topic', topic, 'the outsider may join or write it');
      end if;
      joined := joined or exists (select 1 from unnest(p_members) m where tests.may_join_channel(m, topic));
    end loop;
    if joined then
      reached := reached + 1;
    end if;
    perform sweep.record_reach('topic', prefix, joined, 'no member of the victim may join ' || prefix || ':<id>');
  end loop;
  return next;
end
$$;

-- Object names of the victim in a bucket: its ids as the first and second
-- folder, the way bucket policies key them, and the bucket's hinted paths.
create function sweep.victim_paths(p_bucket text) returns setof text
language plpgsql stable as $$
declare
  hint text;
  path text;
begin
  return query select distinct p.path from (
    select k || '/sweep.txt' from sweep.key_ids() k
    union all select sweep.victim_id('public.accounts') || '/' || k || '/sweep.txt' from sweep.key_ids() k
    union all select k || '/' || sweep.victim_id('auth.users') || '/sweep.txt' from sweep.key_ids() k
  ) p(path);
  for hint in select h.path from sweep.bucket_paths h where h.bucket = p_bucket order by h.path loop
    execute 'select (' || hint || ')::text' into path;
    return next path;
  end loop;
end
$$;

-- The victim's objects, as if uploaded by its member.
create function sweep.seed_objects(p_owner uuid) returns void
language sql as $$
  insert into storage.objects (bucket_id, name, owner, version)
  select b.id, p, p_owner, 'sweep' from storage.buckets b cross join lateral sweep.victim_paths(b.id) p
  on conflict do nothing
$$;

-- Each bucket: the outsider reads none of the victim's objects (unless the
-- bucket is public), writes none at the victim's paths, and changes or
-- deletes none; the victim's member may write at one of them at least.
create function sweep.check_buckets(p_outsider text, p_member text)
returns table (swept int, reached int)
language plpgsql as $$
declare
  bucket record;
  path text;
  outcome text;
  seen bigint;
  probe text;
  writable boolean;
begin
  swept := 0;
  reached := 0;
  for bucket in select id, public from storage.buckets order by id loop
    swept := swept + 1;
    writable := false;
    probe := format('select count(*) from storage.objects t where bucket_id = %L and %s', bucket.id, sweep.victim_rows('storage.objects'));
    perform sweep.act_as(p_outsider);
    execute probe into seen;
    perform tests.act_as_operator();
    if seen > 0 and not bucket.public then
      perform sweep.leak('bucket read', bucket.id, seen || ' of the victim''s objects visible');
    end if;
    for path in select sweep.victim_paths(bucket.id) loop
      outcome := sweep.try_as(p_outsider, format(
        'insert into storage.objects (bucket_id, name, version) values (%L, %L, ''probe'')', bucket.id, path || '.probe'));
      if outcome !~ '^error' or outcome ~ '^error 23' then
        perform sweep.leak('bucket write', bucket.id || '/' || path, outcome);
      end if;
      writable := writable or sweep.try_as(p_member, format(
        'insert into storage.objects (bucket_id, name, version) values (%L, %L, ''probe'')', bucket.id, path || '.probe')) !~ '^error';
    end loop;
    foreach outcome in array array[
      sweep.try_as(p_outsider, format('update storage.objects t set metadata = ''{}'' where bucket_id = %L and %s', bucket.id, sweep.victim_rows('storage.objects'))),
      sweep.try_as(p_outsider, format('delete from storage.objects t where bucket_id = %L and %s', bucket.id, sweep.victim_rows('storage.objects')))]
    loop
      if outcome !~ '^(0|error)' then
        perform sweep.leak('bucket change', bucket.id, outcome || ' of the victim''s objects changed or deleted');
      end if;
    end loop;
    if writable then
      reached := reached + 1;
    end if;
    perform sweep.record_reach('bucket', bucket.id, writable, 'the victim''s member may write at none of its paths');
  end loop;
  return next;
end
$$;

-- The anonymous role: no served table, no procedure beyond the allowed ones,
-- no object of a private bucket, no write anywhere in storage.
create function sweep.check_anonymous(p_allowed text[]) returns void
language plpgsql as $$
declare
  rel regclass;
  fn regprocedure;
  bucket record;
  seen bigint;
  outcome text;
begin
  for rel in select sweep.served_relations() loop
    continue when rel::text = any(p_allowed);
    if has_table_privilege('anon', rel, 'select, insert, update, delete, truncate') then
      perform sweep.leak('anonymous', rel::text, 'the anonymous role holds rights on it');
    end if;
  end loop;
  for fn in
    select f.oid from pg_proc f
    where f.pronamespace = 'public'::regnamespace and has_function_privilege('anon', f.oid, 'execute')
      and not exists (select 1 from pg_depend d where d.classid = 'pg_proc'::regclass and d.objid = f.oid and d.deptype = 'e')
  loop
    continue when fn::text = any(p_allowed);
    perform sweep.leak('anonymous', fn::text, 'the anonymous role may call it');
  end loop;
  for bucket in select id, public from storage.buckets loop
    perform sweep.act_as(null);
    select count(*) into seen from storage.objects where bucket_id = bucket.id;
    perform tests.act_as_operator();
    if seen > 0 and not bucket.public then
      perform sweep.leak('anonymous', 'bucket ' || bucket.id, seen || ' objects visible');
    end if;
    outcome := sweep.try_as(null, format('insert into storage.objects (bucket_id, name, version) values (%L, ''anon/probe.txt'', ''probe'')', bucket.id));
    if outcome !~ '^error' or outcome ~ '^error 23' then
      perform sweep.leak('anonymous', 'bucket ' || bucket.id, 'the anonymous role may upload');
    end if;
  end loop;
end
$$;
