-- Publishing a plan saves it as the next plan version in the same step: a
-- stale plan version or a stale revision refuses both, and an earlier
-- revision stays as it was. A comment is remembered once. A resource's file
-- name is stored without any folder part. Another account gets at none of it.
begin;
select * from no_plan();

select tests.new_user('alice'), tests.new_user('bob'), tests.new_user('carol');
select tests.new_account('Alfa', 'alice', 'bob');
select tests.new_account('Beta', 'carol');
select tests.act_as('alice');
create temporary table ids as select create_project('Casa', null, tests.account('Alfa')) as project;
grant select on ids to authenticated;
select add_project_member((select project from ids), tests.uid('bob'));
select tests.act_as_operator();

create temporary table docs as select '3f1c2a9e-5d4b-4c7a-9e21-0b6d8f3a7c55'::uuid as id,
  repeat('a', 64) as first_hash, repeat('b', 64) as second_hash, repeat('c', 64) as third_hash;
grant select on docs to authenticated;
insert into storage.objects (bucket_id, name, owner, version)
select 'project-documents', concat_ws('/', tests.account('Alfa'), (select project from ids), 'plan', (select id from docs), h || '.md'),
       tests.uid('bob'), 'v1'
from docs, unnest(array[first_hash, second_hash, third_hash]) h;
create function pg_temp.publish(p_hash text, p_revision integer, p_version text, p_objective text) returns text
language sql stable as $$
  select format('select publish_project_plan_version(%L, %L, %L, ''{}'', null, %s, null, ''revisione'', %s)',
    (select project from ids),
    jsonb_build_object('id', (select id from docs), 'objective', p_objective, 'phases', jsonb_build_array(jsonb_build_object('key', 'p1'))),
    p_hash, p_revision, p_version) $$;
create function pg_temp.versions() returns text language sql stable as $$
  select coalesce(string_agg(version || ':' || status || ':' || (document ->> 'objective'), ',' order by version), '')
  from project_plans where project_id = (select project from ids) $$;
create function pg_temp.revisions() returns text language sql stable as $$
  select coalesce(string_agg(revision || ':' || (projection ->> 'objective'), ',' order by revision), '')
  from project_document_revisions where project_id = (select project from ids) and kind = 'plan' $$;

select tests.allowed('bob', pg_temp.publish((select first_hash from docs), 0, 'null', 'Uno'), 'the first plan published');
select is(pg_temp.versions() || ' | ' || pg_temp.revisions(), '1:draft:Uno | 1:Uno',
  'the first revision and version 1 come together');

select tests.refused('alice', pg_temp.publish((select second_hash from docs), 1, 'null', 'Due'), 'PJ009',
  'Il piano è stato modificato da un altro membro. Ricarica il piano.', 'an edit over a plan version since changed');
select tests.refused('alice', pg_temp.publish((select second_hash from docs), 0, '1', 'Due'), 'PJ012',
  'Il documento è stato modificato da un altro membro. Ricarica il documento.', 'an edit over a revision since changed');
select is(pg_temp.versions() || ' | ' || pg_temp.revisions(), '1:draft:Uno | 1:Uno',
  'a refused edit publishes nothing and saves no version');

select tests.allowed('alice', pg_temp.publish((select second_hash from docs), 1, '1', 'Due'), 'an edit of version 1');
select is(pg_temp.versions() || ' | ' || pg_temp.revisions(), '1:draft:Uno,2:draft:Due | 1:Uno,2:Due',
  'version 2 is a draft beside version 1, revision 2 beside revision 1');

select tests.refused('carol', pg_temp.publish((select third_hash from docs), 2, '2', 'Tre'), 'PJ001',
  'Progetto non trovato.', 'another account cannot publish a plan of the project');
select is(tests.read_as('carol', $$select count(*)::text from project_plans$$), '0',
  'another account sees no plan version');

-- A comment remembered twice.
create function pg_temp.remember(p_title text) returns text language sql stable as $$
  select format($q$insert into project_lessons (project_id, account_id, title, content, status, source_key)
    values (%L, %L, %L, 'Contenuto', 'proposed', 'comment:0b1f7a4e-8f5c-4d0e-9a57-3c2d1e6f8a90')$q$,
    (select project from ids), tests.account('Alfa'), p_title) $$;
select tests.allowed('bob', pg_temp.remember('Prima'), 'a comment remembered');
select tests.refused('alice', pg_temp.remember('Seconda'), '23505',
  'duplicate key value violates unique constraint "project_lessons_comment_once"', 'the same comment remembered again');

-- Resource file names.
create temporary table resource as select gen_random_uuid() as id;
grant select on resource to authenticated;
insert into storage.objects (bucket_id, name, owner, version)
select 'project-resources', concat_ws('/', tests.account('Alfa'), (select project from ids), (select id from resource), n),
       tests.uid('bob'), 'v1'
from unnest(array['.._.._segreti_pia_no.pdf']) n;
select tests.allowed('bob', format($$select register_project_resources(%L, %L)$$, (select project from ids),
  jsonb_build_array(jsonb_build_object('id', (select id from resource), 'filename', E'../../segreti/pia\tno.pdf',
    'content_type', 'application/pdf', 'byte_size', 10))), 'a resource whose name holds folders');
select is((select filename || ' | ' || split_part(storage_path, '/', 4) from project_resources where id = (select id from resource)),
  'piano.pdf | .._.._segreti_pia_no.pdf', 'its name is the file''s own, its stored path stays in the resource''s folder');
select is(private.resource_file_name(n), r, format('the file name of %s', n))
from (values ('C:\Documenti\analisi.docx', 'analisi.docx'), ('  note.md  ', 'note.md'), ('cartella/', null),
             (E'\n', null)) as cases(n, r);

select * from finish();
rollback;
