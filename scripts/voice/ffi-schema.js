#!/usr/bin/env node
// Writes a .proto schema for the voice engine's FFI messages. The engine package ships
// no .proto files, only messages generated for JavaScript; their reflection data is
// enough to write a wire-compatible schema. Starting from FfiRequest, FfiResponse and
// FfiEvent, a message named on the command line keeps only the oneof cases listed for it
// (and what they reach): the whole schema is slow to compile and we use a small part.
//
//   ffi-schema.js <bindings package dir> <out.proto> [--all] [Message=case,case ...]
'use strict';
const path = require('path');
const fs = require('fs');

const [pkgArg, outFile, ...rest] = process.argv.slice(2);
const pkgDir = pkgArg && path.resolve(pkgArg);
if (!pkgDir || !outFile) {
  console.error('usage: ffi-schema.js <bindings package dir> <out.proto> [--all] [Message=case,case ...]');
  process.exit(2);
}
const keepAll = rest.includes('--all');
const keep = {};
for (const arg of rest) {
  const m = /^([A-Za-z.]+)=(.*)$/.exec(arg);
  if (m) keep['livekit.proto.' + m[1]] = new Set(m[2].split(',').filter(Boolean));
}

// The message modules import @bufbuild/protobuf; resolve it from the bindings package.
const req = (p) => require(require.resolve(p, { paths: [pkgDir] }));
const protoDir = path.join(pkgDir, 'proto');
const modules = fs.readdirSync(protoDir).filter((f) => f.endsWith('_pb.js')).map((f) => req(path.join(protoDir, f)));
const { ScalarType } = req('@bufbuild/protobuf');

const messages = new Map();
const enums = new Map();
for (const mod of modules) {
  for (const value of Object.values(mod)) {
    if (typeof value === 'function' && value.typeName && value.fields) messages.set(value.typeName, value);
  }
}

const roots = ['livekit.proto.FfiRequest', 'livekit.proto.FfiResponse', 'livekit.proto.FfiEvent'];
const local = (typeName) => typeName.replace(/^livekit\.proto\./, '');

const scalarNames = {
  [ScalarType.DOUBLE]: 'double', [ScalarType.FLOAT]: 'float', [ScalarType.INT64]: 'int64',
  [ScalarType.UINT64]: 'uint64', [ScalarType.INT32]: 'int32', [ScalarType.FIXED64]: 'fixed64',
  [ScalarType.FIXED32]: 'fixed32', [ScalarType.BOOL]: 'bool', [ScalarType.STRING]: 'string',
  [ScalarType.BYTES]: 'bytes', [ScalarType.UINT32]: 'uint32', [ScalarType.SFIXED32]: 'sfixed32',
  [ScalarType.SFIXED64]: 'sfixed64', [ScalarType.SINT32]: 'sint32', [ScalarType.SINT64]: 'sint64',
};

// Which fields of a message to write: a trimmed message keeps only the chosen oneof cases.
function fieldsOf(type) {
  const all = type.fields.list();
  const cases = keep[type.typeName];
  if (!cases || keepAll) return all;
  return all.filter((f) => !f.oneof || cases.has(f.name));
}

const usedMessages = new Set();
const usedEnums = new Set();
function useEnum(e) {
  enums.set(e.typeName, e);
  usedEnums.add(e.typeName);
}
function visit(typeName) {
  if (usedMessages.has(typeName)) return;
  const type = messages.get(typeName);
  if (!type) throw new Error('unknown message ' + typeName);
  usedMessages.add(typeName);
  for (const f of fieldsOf(type)) {
    if (f.kind === 'message') visit(f.T.typeName);
    else if (f.kind === 'enum') useEnum(f.T);
    else if (f.kind === 'map') {
      if (f.V.kind === 'message') visit(f.V.T.typeName);
      if (f.V.kind === 'enum') useEnum(f.V.T);
    }
  }
}
for (const [name, cases] of Object.entries(keep)) {
  if (!messages.has(name)) throw new Error('unknown message ' + name);
  const known = new Set(messages.get(name).fields.list().map((f) => f.name));
  for (const n of cases) if (!known.has(n)) throw new Error(`${name} has no case ${n}`);
}
for (const root of roots) visit(root);

function typeRef(f) {
  if (f.kind === 'scalar') return scalarNames[f.T];
  return local(f.T.typeName);
}
function fieldLine(f) {
  let label = '';
  if (!f.oneof) label = f.repeated ? 'repeated ' : f.req ? 'required ' : 'optional ';
  if (f.kind === 'map') {
    const v = f.V.kind === 'scalar' ? scalarNames[f.V.T] : local(f.V.T.typeName);
    return `map<${scalarNames[f.K]}, ${v}> ${f.name} = ${f.no};`;
  }
  let opts = [];
  if (f.default !== undefined) {
    let d = f.default;
    if (f.kind === 'enum') d = f.T.findNumber(d).name;
    else if (typeof d === 'string') d = JSON.stringify(d);
    opts.push(`default = ${d}`);
  }
  if (f.repeated && f.packed) opts.push('packed = true');
  return `${label}${typeRef(f)} ${f.name} = ${f.no}${opts.length ? ' [' + opts.join(', ') + ']' : ''};`;
}

// Nested types ("Outer.Inner") are written inside their outer message, so the names stay
// those of the engine's own schema.
const children = new Map();  // outer local name -> [{kind, name}]
const topLevel = [];
const addTo = (kind, name) => {
  const l = local(name);
  const dot = l.lastIndexOf('.');
  if (dot < 0) topLevel.push({ kind, name });
  else {
    const outer = l.slice(0, dot);
    if (!children.has(outer)) children.set(outer, []);
    children.get(outer).push({ kind, name });
  }
};
for (const name of [...usedEnums].sort()) addTo('enum', name);
for (const name of [...usedMessages].sort()) addTo('message', name);
for (const outer of children.keys()) {
  if (!usedMessages.has('livekit.proto.' + outer)) {
    usedMessages.add('livekit.proto.' + outer);
    addTo('message', 'livekit.proto.' + outer);
  }
}

const out = ['// Generated at build time from the voice engine package. Do not edit.', 'syntax = "proto2";',
  'package livekit.proto;', 'option optimize_for = LITE_RUNTIME;', ''];
function writeEnum(name, indent) {
  const e = enums.get(name);
  const short = local(name).split('.').pop();
  out.push(`${indent}enum ${short} {`);
  if (new Set(e.values.map((v) => v.no)).size !== e.values.length) out.push(`${indent}  option allow_alias = true;`);
  for (const v of e.values) out.push(`${indent}  ${v.name} = ${v.no};`);
  out.push(`${indent}}`);
}
function writeMessage(name, indent) {
  const type = messages.get(name);
  const l = local(name);
  out.push(`${indent}message ${l.split('.').pop()} {`);
  for (const child of children.get(l) || []) {
    if (child.kind === 'enum') writeEnum(child.name, indent + '  ');
    else writeMessage(child.name, indent + '  ');
  }
  const oneofs = new Map();
  for (const f of type ? fieldsOf(type) : []) {
    if (f.oneof) {
      if (!oneofs.has(f.oneof.name)) oneofs.set(f.oneof.name, []);
      oneofs.get(f.oneof.name).push(f);
    } else out.push(`${indent}  ` + fieldLine(f));
  }
  for (const [oname, fs] of oneofs) {
    out.push(`${indent}  oneof ${oname} {`);
    for (const f of fs) out.push(`${indent}    ` + fieldLine(f));
    out.push(`${indent}  }`);
  }
  out.push(`${indent}}`);
}
for (const item of topLevel) {
  if (item.kind === 'enum') writeEnum(item.name, '');
  else writeMessage(item.name, '');
  out.push('');
}
fs.mkdirSync(path.dirname(outFile), { recursive: true });
const text = out.join('\n');
if (!fs.existsSync(outFile) || fs.readFileSync(outFile, 'utf8') !== text) fs.writeFileSync(outFile, text);
